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
};
