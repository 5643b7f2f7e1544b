#pragma once

// The profile on QSettings in the native format: on Linux ~/.config/Morv/Gleanpost.conf with
// the groups [Config] and [Frame]. QtCore only.

#include <memory>
#include <string>

#include "platform/profile.h"

class QSettings;

class QtProfile : public Profile {
 public:
  // The user's profile, QSettings("Morv", "Gleanpost").
  QtProfile();
  // A profile in the given file, in the same format (for tests and portable set-ups).
  explicit QtProfile(const std::string& file);
  ~QtProfile() override;

  int GetProfileInt(const std::string& section, const std::string& name, int defaultValue) override;
  bool WriteProfileInt(const std::string& section, const std::string& name, int value) override;
  std::string GetProfileString(const std::string& section, const std::string& name,
                               const std::string& defaultValue) override;
  bool WriteProfileString(const std::string& section, const std::string& name,
                          const std::string& value) override;

 private:
  std::unique_ptr<QSettings> settings_;
};
