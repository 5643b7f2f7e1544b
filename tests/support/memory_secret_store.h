#pragma once

// A secret store in memory for tests: what it keeps, how often it was asked, and a failure it
// can be told to give (a locked keyring) for every call.

#include <map>
#include <memory>
#include <string>

#include "secrets/secret_store.h"

struct MemorySecrets {
  std::map<std::string, std::string> kept;
  std::string failWith;  // code page; non-empty: every call fails with it
  int reads = 0;
};

class MemorySecretStore : public SecretStore {
 public:
  explicit MemorySecretStore(std::shared_ptr<MemorySecrets> secrets, bool fallback = false)
      : secrets_(std::move(secrets)), fallback_(fallback) {}
  std::string Read(const std::string& key, std::string& secret, bool& found) override {
    ++secrets_->reads;
    found = false;
    if (!secrets_->failWith.empty()) return secrets_->failWith;
    const auto it = secrets_->kept.find(key);
    found = it != secrets_->kept.end();
    if (found) secret = it->second;
    return std::string();
  }
  std::string Write(const std::string& key, const std::string& secret) override {
    if (!secrets_->failWith.empty()) return secrets_->failWith;
    secrets_->kept[key] = secret;
    return std::string();
  }
  std::string Remove(const std::string& key) override {
    if (!secrets_->failWith.empty()) return secrets_->failWith;
    secrets_->kept.erase(key);
    return std::string();
  }
  bool IsFallback() const override { return fallback_; }

 private:
  std::shared_ptr<MemorySecrets> secrets_;
  bool fallback_;
};
