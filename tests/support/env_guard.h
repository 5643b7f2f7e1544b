#pragma once

// Sets an environment variable for the life of the guard and puts the old value back after.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class EnvGuard {
 public:
  EnvGuard(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    Apply(value);
  }
  ~EnvGuard() { Apply(old_); }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

// The time zone for the life of the guard, e.g. TzGuard tz("Asia/Shanghai").
class TzGuard {
 public:
  explicit TzGuard(const std::string& zone) : env_("TZ", zone) { tzset(); }

 private:
  // Members go in reverse order: TZ is put back first, then read again.
  struct Reread {
    ~Reread() { tzset(); }
  } reread_;
  EnvGuard env_;
};
