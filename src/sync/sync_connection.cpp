/*
 * Lends one lazily made service to one sync at a time. The mutex marks a sync under way, and the
 * cancel flag, shared with the service, stops later ones.
 */
#include "sync/sync_connection.h"

#include <utility>

#include "sync/ttrss_service.h"

SyncConnection::SyncConnection(SyncAccount account, SyncSecrets secrets, ServiceFactory factory)
    : account_(std::move(account)), secrets_(std::move(secrets)), factory_(std::move(factory)) {
  if (!factory_) {
    factory_ = [](const SyncAccount& a, const SyncSecrets& s,
                  std::shared_ptr<const std::atomic<bool>> cancel) -> std::unique_ptr<SyncService> {
      return TtRssService::Open(a, s, std::move(cancel));
    };
  }
}

bool SyncConnection::RunExclusive(const std::function<void(SyncService&)>& work) {
  // Tries the lock without waiting, so a second caller returns at once.
  std::unique_lock<std::mutex> lock(running_, std::try_to_lock);
  if (!lock.owns_lock() || cancel_->load()) return false;
  if (!service_) service_ = factory_(account_, secrets_, cancel_);
  work(*service_);
  return true;
}

bool SyncConnection::CancelUnlessRunning() {
  std::unique_lock<std::mutex> lock(running_, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  // Set while the lock is held, so no sync can start between the test and the flag.
  cancel_->store(true);
  return true;
}
