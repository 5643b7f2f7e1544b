/*
 * Answers password requests from a map in memory first and from the secret store second. The store
 * is opened on first use; Password hands a request from another thread over to the thread this
 * object lives in, where the store is read.
 */
#include "shell/feed_password_book.h"

#include <QMetaObject>
#include <QThread>

#include "secrets/file_secret_store.h"
#include "secrets/open_secret_store.h"
#include "store/feed_address.h"

FeedPasswordBook::FeedPasswordBook(StoreFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {}

FeedPasswordBook::~FeedPasswordBook() = default;

SecretStore& FeedPasswordBook::Store() {
  if (!store_) store_ = factory_ ? factory_() : OpenSecretStore(FileSecretStore::DefaultPath());
  return *store_;
}

std::string FeedPasswordBook::ReadFromStore(const std::string& key, std::string& password,
                                            bool& found) {
  const std::string error = Store().Read(key, password, found);
  // A miss or an error is not remembered, so the next request asks the store again.
  if (error.empty() && found) {
    std::lock_guard<std::mutex> lock(mutex_);
    remembered_[key] = password;
  }
  return error;
}

std::string FeedPasswordBook::Password(const std::string& address, const std::string& user,
                                       std::string& password, bool& found) {
  const std::string key = FeedPasswordKey(address, user);
  {
    // The lock covers the lookup alone: ReadFromStore takes the same mutex, so holding it any
    // longer would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = remembered_.find(key);
    if (it != remembered_.end()) {
      password = it->second;
      found = true;
      return std::string();
    }
  }
  found = false;
  // A blocking queued call to one's own thread would deadlock, hence the direct call. Other
  // threads wait until the lambda has run, so the locals it captures by reference outlive it.
  if (QThread::currentThread() == thread()) return ReadFromStore(key, password, found);
  std::string error;
  QMetaObject::invokeMethod(
      this, [&] { error = ReadFromStore(key, password, found); }, Qt::BlockingQueuedConnection);
  return error;
}

std::string FeedPasswordBook::Keep(const std::string& address, const std::string& user,
                                   const std::string& password) {
  const std::string key = FeedPasswordKey(address, user);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    remembered_[key] = password;
  }
  return Store().Write(key, password);
}

void FeedPasswordBook::Forget(const std::string& address, const std::string& user) {
  const std::string key = FeedPasswordKey(address, user);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The map answers before the store, so an entry left here would still be handed out.
    remembered_.erase(key);
  }
  Store().Remove(key);  // a store that cannot remove it keeps what it kept: nothing new
}

bool FeedPasswordBook::Has(const std::string& address, const std::string& user) {
  std::string password;
  bool found = false;
  // Password returns empty text for a miss too, so found decides; a store error counts as not
  // known.
  return Password(address, user, password, found).empty() && found;
}

bool FeedPasswordBook::StoreIsFallback() { return Store().IsFallback(); }
