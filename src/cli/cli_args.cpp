/*
 * Takes options out of the word list, so that what remains are the positional words. Callers
 * therefore take their options before they count Rest.
 */
#include "cli_args.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool CliArgs::TakeOption(const std::string& name, std::string& value, bool& ok) {
  for (size_t i = 0; i < words_.size(); ++i) {
    if (words_[i] != name) continue;
    if (i + 1 >= words_.size()) {
      // The lone name is removed too, and `value` stays untouched.
      ok = false;
      words_.erase(words_.begin() + static_cast<long>(i));
      return false;
    }
    value = words_[i + 1];
    words_.erase(words_.begin() + static_cast<long>(i), words_.begin() + static_cast<long>(i) + 2);
    return true;
  }
  return false;
}

std::vector<std::string> CliArgs::TakeAll(const std::string& name, bool& ok) {
  std::vector<std::string> values;
  std::string value;
  // Each hit removes two words, so the loop ends.
  while (TakeOption(name, value, ok))
    values.push_back(value);
  return values;
}

// Removes only the first match; a repeated flag stays in Rest.
bool CliArgs::TakeFlag(const std::string& name) {
  for (size_t i = 0; i < words_.size(); ++i) {
    if (words_[i] == name) {
      words_.erase(words_.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

bool ParseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) return false;
  value = static_cast<int>(parsed);
  return true;
}
