#pragma once

// Where the program keeps passwords: one rule for every password it keeps (the sync account's,
// the HTTP authentication in front of it, a feed's). The desktop's secret store when one answers;
// on a machine without any, a file in the state folder that only its owner can read, and the
// caller tells the user so once. A password is never written anywhere else: not in config.xml,
// the profile, a log, a status text or a command line.
//
// Keys and secrets are UTF-8. Errors are texts for the user in the code page (empty on
// success); a store that cannot be used (locked, refused, gone) fails with its error and never
// writes elsewhere instead.

#include <string>

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The secret kept under `key`; `found` false (and success) when there is none.
  virtual std::string Read(const std::string& key, std::string& secret, bool& found) = 0;
  virtual std::string Write(const std::string& key, const std::string& secret) = 0;
  // Success also when nothing was kept under `key`.
  virtual std::string Remove(const std::string& key) = 0;

  // True for the file in the state folder, used because no secret service answers.
  virtual bool IsFallback() const = 0;
};

// What the user is told, once, when passwords go to the file (code page).
std::string SecretFallbackNotice(const std::string& filePath);

class Profile;
// True the first time it is asked for a profile, and never again: whether the notice is still
// to be shown. Kept as [Secrets] FallbackNoticeShown.
bool TakeSecretFallbackNotice(Profile& profile);
