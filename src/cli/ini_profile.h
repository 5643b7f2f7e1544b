#pragma once

// The reader's profile as the command-line tool reads it without Qt: the INI file QSettings
// keeps on Linux (~/.config/Morv/Gleanpost.conf, under $XDG_CONFIG_HOME when that is set), its
// "[Section]" groups and "Name=value" lines. Read only: the tool never writes the settings.

#include <map>
#include <string>

#include "platform/profile.h"

class IniProfile : public Profile {
 public:
  // Reads the file at `path`; a missing or unreadable file holds no values.
  explicit IniProfile(const std::string& path);

  int GetProfileInt(const std::string& section, const std::string& name, int defaultValue) override;
  // Always false: nothing is written.
  bool WriteProfileInt(const std::string& section, const std::string& name, int value) override;

  // Where the reader's profile lives.
  static std::string DefaultPath();

 private:
  std::map<std::string, std::string> values_;  // "section/name" -> value
};
