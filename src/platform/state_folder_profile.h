#pragma once

// The reader's settings and window state belong to its state folder: two readers on two folders
// share one profile file, so each keeps its values in a section of its own folder
// ("StateFolder-<digest of the folder>/Config", ".../Frame"), read with the shared section of
// the same name as the fallback (what earlier versions and a first start find there). A value is
// written only when it differs from what this reader read or last wrote, so a close writes back
// only what this reader changed and never undoes another reader's change.
//
// A few sections describe the folder itself and have no fallback: "Sync" (the sync account, whose
// files live in the folder's Sync/) and "Secrets" (what the user was told of the folder's file of
// passwords). Another folder's account is never taken for this one's, and their values are
// written whenever asked (they are not part of the close's write-back).

#include <map>
#include <string>

#include "platform/profile.h"

// The section name of `section` for the state folder `stateDir`.
std::string StateFolderSection(const std::string& stateDir, const std::string& section);

// Whether `section` belongs to one state folder alone (no shared fallback).
bool IsFolderOnlySection(const std::string& section);

class StateFolderProfile : public Profile {
 public:
  // `shared`: the profile file's own sections; not owned.
  StateFolderProfile(Profile& shared, const std::string& stateDir);

  int GetProfileInt(const std::string& section, const std::string& name, int defaultValue) override;
  bool WriteProfileInt(const std::string& section, const std::string& name, int value) override;
  std::string GetProfileString(const std::string& section, const std::string& name,
                               const std::string& defaultValue) override;
  bool WriteProfileString(const std::string& section, const std::string& name,
                          const std::string& value) override;

 private:
  Profile& shared_;
  std::string stateDir_;
  std::map<std::string, int> known_;  // "section/name" -> the value read or last written
  std::map<std::string, std::string> knownText_;  // the same for texts
};
