/*
 * Keeps numbers and texts in two maps under a joined section and name, and logs the key of each
 * call in order, so a test can preset settings, run code and then see what it touched.
 */
#pragma once

// A profile held in memory, for tests of what is read and written.

#include <map>
#include <string>
#include <vector>

#include "platform/profile.h"

class MemoryProfile : public Profile {
 public:
  int GetProfileInt(const std::string& section, const std::string& name,
                    int defaultValue) override {
    // Logged before the lookup, so asking for a missing setting shows too. The default is returned
    // but not stored.
    reads.push_back(section + "/" + name);
    const auto it = values.find(section + "/" + name);
    return it == values.end() ? defaultValue : it->second;
  }
  bool WriteProfileInt(const std::string& section, const std::string& name, int value) override {
    writes.push_back(section + "/" + name);
    values[section + "/" + name] = value;
    return true;
  }
  std::string GetProfileString(const std::string& section, const std::string& name,
                               const std::string& defaultValue) override {
    reads.push_back(section + "/" + name);
    const auto it = texts.find(section + "/" + name);
    return it == texts.end() ? defaultValue : it->second;
  }
  bool WriteProfileString(const std::string& section, const std::string& name,
                          const std::string& value) override {
    writes.push_back(section + "/" + name);
    // An empty text removes the entry, so the next read gives its caller's default and not an
    // empty string.
    if (value.empty()) {
      texts.erase(section + "/" + name);
    } else {
      texts[section + "/" + name] = value;
    }
    return true;
  }

  // Separate from texts, so a number and a text may share a key without clashing.
  std::map<std::string, int> values;  // "Section/Name" -> value
  std::map<std::string, std::string> texts;
  std::vector<std::string> reads;
  std::vector<std::string> writes;
};
