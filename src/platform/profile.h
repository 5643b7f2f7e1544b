#pragma once

// Named integers kept between runs, by section and name. The reader's real profile is
// QtProfile (qt_profile.h); the core only sees this interface.

#include <string>

class Profile {
 public:
  virtual ~Profile() = default;
  // The stored value, or `defaultValue` when there is none or it is not an integer.
  virtual int GetProfileInt(const std::string& section, const std::string& name,
                            int defaultValue) = 0;
  // False when the value could not be written; nothing is reported to the user.
  virtual bool WriteProfileInt(const std::string& section, const std::string& name, int value) = 0;
  // Texts, UTF-8. The stored text, or `defaultValue` when there is none. A profile that keeps
  // only numbers has none.
  virtual std::string GetProfileString(const std::string& section, const std::string& name,
                                       const std::string& defaultValue) {
    (void)section;
    (void)name;
    return defaultValue;
  }
  // An empty text removes the value. False when it could not be written.
  virtual bool WriteProfileString(const std::string& section, const std::string& name,
                                  const std::string& value) {
    (void)section;
    (void)name;
    (void)value;
    return false;
  }
};
