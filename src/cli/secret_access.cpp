/*
 * Opens the secret store for the tool's commands and reads secrets from standard input.
 * StorePasswords reaches the store through OpenCliSecretStore too, which first makes sure that a
 * Qt application object exists.
 */
#include "cli/secret_access.h"

#include <iostream>

#include <QCoreApplication>

#include "cli/folder_profile.h"
#include "platform/code_page.h"
#include "secrets/file_secret_store.h"
#include "secrets/open_secret_store.h"
#include "store/feed_address.h"

namespace {

void EnsureCoreApplication() {
  if (QCoreApplication::instance()) return;
  // QCoreApplication keeps referring to argc and argv, so they are static and live as long as it
  // does.
  static int argc = 1;
  static char name[] = "gleanpost-cli";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);  // until the process ends
  (void)app;
}

class StorePasswords : public FeedPasswordSource {
 public:
  std::string Password(const std::string& address, const std::string& user, std::string& password,
                       bool& found) override {
    // Opened at the first question and kept for later ones, so a run in which no password is asked
    // for does not open the store here.
    if (!store_) store_ = OpenCliSecretStore();
    return store_->Read(FeedPasswordKey(address, user), password, found);
  }

 private:
  std::unique_ptr<SecretStore> store_;
};

}  // namespace

std::shared_ptr<FeedPasswordSource> StoredFeedPasswords() {
  return std::make_shared<StorePasswords>();
}

std::unique_ptr<SecretStore> OpenCliSecretStore() {
  EnsureCoreApplication();
  return OpenSecretStore(FileSecretStore::DefaultPath());
}

void TellSecretFallbackOnce(const SecretStore& store) {
  if (!store.IsFallback()) return;
  FolderProfile profile;  // the notice is the state folder's, as the reader's is
  if (TakeSecretFallbackNotice(profile.get()))
    std::cerr << AnsiToUtf8(SecretFallbackNotice(FileSecretStore::DefaultPath())) << "\n";
}

bool ReadSecretLine(std::string& line) {
  if (!std::getline(std::cin, line)) return false;
  // Drops the '\r' of a CRLF line end, which would otherwise become part of the password: "abc\r"
  // gives "abc".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}
