#pragma once

// The secret store of a machine without a secret service: one file, readable and writable by
// its owner alone (0600), replaced whole on every change. Its format, UTF-8 JSON:
//
//   {"format": "Gleanpost secrets 1", "secrets": {"<key>": "<secret>", ...}}
//
// A file that another user may read is made the owner's alone before it is read. Reads and
// writes of the tool and the reader take turns through a lock on the file's folder.

#include <map>
#include <string>

#include "secrets/secret_store.h"

class FileSecretStore : public SecretStore {
 public:
  explicit FileSecretStore(std::string path);

  std::string Read(const std::string& key, std::string& secret, bool& found) override;
  std::string Write(const std::string& key, const std::string& secret) override;
  std::string Remove(const std::string& key) override;
  bool IsFallback() const override { return true; }

  const std::string& Path() const { return path_; }
  // The file's usual place: "secrets" in the state folder.
  static std::string DefaultPath();

 private:
  // The whole file; a missing file holds nothing. Error text.
  std::string Load(std::map<std::string, std::string>& secrets) const;
  std::string Store(const std::map<std::string, std::string>& secrets) const;

  std::string path_;
};
