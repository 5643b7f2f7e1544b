#pragma once

// The desktop's secret store (Secret Service, or KWallet) through QtKeychain. Every call runs
// the job to its end in a local event loop, so it needs a QCoreApplication and runs on the
// thread that owns it (the user-interface thread; the tool's main thread). QtCore and QtDBus
// only, no widgets.

#include <string>

#include "secrets/secret_store.h"

class KeychainSecretStore : public SecretStore {
 public:
  std::string Read(const std::string& key, std::string& secret, bool& found) override;
  std::string Write(const std::string& key, const std::string& secret) override;
  std::string Remove(const std::string& key) override;
  bool IsFallback() const override { return false; }
};

// The name the passwords are kept under in the desktop's store.
constexpr const char* kKeychainServiceName = "Gleanpost";
