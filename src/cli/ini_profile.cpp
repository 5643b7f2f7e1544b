/*
 * Loads the whole INI file into one flat map in the constructor, so lookups never touch the disk
 * again and later changes to the file are not seen. Integers are parsed at each lookup.
 */
#include "ini_profile.h"

#include <cstdlib>
#include <fstream>

#include "cli/cli_args.h"
#include "platform/text.h"

IniProfile::IniProfile(const std::string& path) {
  std::ifstream file(path);
  std::string section;
  for (std::string line; std::getline(file, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // QSettings writes a key of a nested group ("StateFolder-…/Config") as "Config\\TTU".
    std::string name = Trim(line.substr(0, equals));
    for (char& c : name)
      if (c == '\\') c = '/';
    // With section "StateFolder-x" and key "Config\TTU" the map key is "StateFolder-x/Config/TTU";
    // a repeated key keeps its last value.
    values_[section + "/" + name] = Trim(line.substr(equals + 1));
  }
}

int IniProfile::GetProfileInt(const std::string& section, const std::string& name,
                              int defaultValue) {
  const auto it = values_.find(section + "/" + name);
  int value = 0;
  // Text that is no integer gives the default, like a missing key.
  if (it == values_.end() || !ParseInt(it->second, value)) return defaultValue;
  return value;
}

bool IniProfile::WriteProfileInt(const std::string&, const std::string&, int) { return false; }

std::string IniProfile::DefaultPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dir;
  // An XDG_CONFIG_HOME that is set but empty counts as unset, so HOME decides.
  if (config && *config) {
    dir = config;
  } else if (const char* home = std::getenv("HOME")) {
    dir = std::string(home) + "/.config";
  }
  return dir + "/Morv/Gleanpost.conf";
}
