#pragma once

// The passwords of feeds behind HTTP authentication, as the reader keeps them: in the secret
// store (secrets/secret_store.h), used on the user-interface thread only (the desktop's store
// answers there), and remembered for the run once read or given. An update's thread that asks
// waits for that thread as long as the store takes, holding back no other channel. A password
// the store refuses to keep (a locked keyring, no service) is remembered for this run alone and
// written nowhere else; the caller tells the user so.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>

#include "fetch/feed_passwords.h"
#include "secrets/secret_store.h"

class FeedPasswordBook : public QObject, public FeedPasswordSource {
  Q_OBJECT
 public:
  using StoreFactory = std::function<std::unique_ptr<SecretStore>()>;
  // `factory` opens the store the first time it is needed; null: the desktop's, else the file
  // of the state folder (OpenSecretStore).
  explicit FeedPasswordBook(StoreFactory factory = nullptr, QObject* parent = nullptr);
  ~FeedPasswordBook() override;

  // Another store than the default (tests); before the book is first used.
  void SetStoreFactory(StoreFactory factory) {
    factory_ = std::move(factory);
    store_.reset();
  }

  // Any thread.
  std::string Password(const std::string& address, const std::string& user, std::string& password,
                       bool& found) override;

  // The user-interface thread. Keeps `password` (UTF-8) of `user` for the feed at `address`.
  // Error text when the store refused it (it is then this run's alone).
  std::string Keep(const std::string& address, const std::string& user,
                   const std::string& password);
  // Forgets the password of `user` at `address` (no channel uses it any more).
  void Forget(const std::string& address, const std::string& user);
  // Whether the password is known (read before, given this run, or kept in the store).
  bool Has(const std::string& address, const std::string& user);
  // True when the store is the 0600 file of a machine without a secret service.
  bool StoreIsFallback();
  // The store itself, opened the first time it is needed; the reader's only one (the sync
  // account's passwords are kept there too). The user-interface thread.
  SecretStore& Store();

 private:
  // On the user-interface thread.
  std::string ReadFromStore(const std::string& key, std::string& password, bool& found);

  StoreFactory factory_;
  std::unique_ptr<SecretStore> store_;  // the user-interface thread's alone
  std::mutex mutex_;                    // guards remembered_
  std::map<std::string, std::string> remembered_;
};
