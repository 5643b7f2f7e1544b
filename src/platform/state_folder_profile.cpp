/*
 * Layers one state folder's values over a shared profile. A read tries the folder's own section,
 * then the shared one, and remembers the result; a write is compared with that memory and goes
 * only to the folder's own section. Folder-only sections bypass both the fallback and the memory.
 */
#include "platform/state_folder_profile.h"

#include <cstdint>
#include <cstdio>

namespace {

// FNV-1a over the folder's bytes: a short, stable name for the section.
std::string FolderDigest(const std::string& dir) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : dir) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  // Sixteen zero-padded hex digits and the closing NUL, so the digest has a fixed length.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Stands for "no value" when a value is read with two different defaults.
constexpr int kMissing = -2147483647 - 1;
// The same for texts: no stored text holds a NUL.
const std::string kMissingText(1, '\0');

}  // namespace

// The folder's text is hashed as given: "/a" and "/a/" get different sections.
std::string StateFolderSection(const std::string& stateDir, const std::string& section) {
  return "StateFolder-" + FolderDigest(stateDir) + "/" + section;
}

bool IsFolderOnlySection(const std::string& section) {
  return section == "Sync" || section == "Secrets";
}

StateFolderProfile::StateFolderProfile(Profile& shared, const std::string& stateDir)
    : shared_(shared), stateDir_(stateDir) {}

int StateFolderProfile::GetProfileInt(const std::string& section, const std::string& name,
                                      int defaultValue) {
  const std::string own = StateFolderSection(stateDir_, section);
  if (IsFolderOnlySection(section)) return shared_.GetProfileInt(own, name, defaultValue);
  int value = shared_.GetProfileInt(own, name, kMissing);
  if (value == kMissing) value = shared_.GetProfileInt(section, name, defaultValue);
  // A default is remembered as well, so writing it back unchanged stores nothing. With 5 in the
  // shared section only, a read gives 5, writing 5 does nothing and writing 6 creates the folder's
  // own entry.
  known_[section + "/" + name] = value;
  return value;
}

bool StateFolderProfile::WriteProfileInt(const std::string& section, const std::string& name,
                                         int value) {
  const std::string own = StateFolderSection(stateDir_, section);
  if (IsFolderOnlySection(section)) return shared_.WriteProfileInt(own, name, value);
  const std::string key = section + "/" + name;
  const auto found = known_.find(key);
  // An unchanged value counts as success; a value not yet read or written here is always passed
  // on.
  if (found != known_.end() && found->second == value) return true;
  // The memory changes only after a successful write, so a failed one is tried again next time.
  if (!shared_.WriteProfileInt(own, name, value)) return false;
  known_[key] = value;
  return true;
}

std::string StateFolderProfile::GetProfileString(const std::string& section,
                                                 const std::string& name,
                                                 const std::string& defaultValue) {
  const std::string own = StateFolderSection(stateDir_, section);
  if (IsFolderOnlySection(section)) return shared_.GetProfileString(own, name, defaultValue);
  // A default that cannot be a stored text tells an absent entry from an empty one.
  std::string value = shared_.GetProfileString(own, name, kMissingText);
  if (value == kMissingText) value = shared_.GetProfileString(section, name, defaultValue);
  knownText_[section + "/" + name] = value;
  return value;
}

bool StateFolderProfile::WriteProfileString(const std::string& section, const std::string& name,
                                            const std::string& value) {
  const std::string own = StateFolderSection(stateDir_, section);
  if (IsFolderOnlySection(section)) return shared_.WriteProfileString(own, name, value);
  const std::string key = section + "/" + name;
  const auto found = knownText_.find(key);
  if (found != knownText_.end() && found->second == value) return true;
  if (!shared_.WriteProfileString(own, name, value)) return false;
  knownText_[key] = value;
  return true;
}
