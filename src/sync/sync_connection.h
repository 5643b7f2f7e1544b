#pragma once

// The reader's connection to its sync account, kept from one sync to the next: one service (one
// session, so a sync with nothing new need not log in again), one sync at a time (the timer's
// worker and 全部更新's may run side by side; the second finds the first under way and leaves the
// account to it), and a cancel that ends a request under way when the reader closes. The account
// and its passwords are read on the user-interface thread, where the secret store answers, and
// handed in.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "sync/sync_account.h"
#include "sync/sync_service.h"

class SyncConnection {
 public:
  using ServiceFactory = std::function<std::unique_ptr<SyncService>(
      const SyncAccount&, const SyncSecrets&, std::shared_ptr<const std::atomic<bool>> cancel)>;

  // Without a factory, Tiny Tiny RSS over libcurl.
  SyncConnection(SyncAccount account, SyncSecrets secrets, ServiceFactory factory = nullptr);

  const SyncAccount& Account() const { return account_; }

  // Runs `work` with the account's service; false, without running it, while another sync runs
  // or once cancelled.
  bool RunExclusive(const std::function<void(SyncService&)>& work);

  // A request under way fails at once, and no sync runs any more. Any thread.
  void Cancel() { cancel_->store(true); }
  // The same unless a sync runs now (false then): the account may be changed once no sync of
  // this connection can run any more.
  bool CancelUnlessRunning();

 private:
  SyncAccount account_;
  SyncSecrets secrets_;
  ServiceFactory factory_;
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::mutex running_;
  std::unique_ptr<SyncService> service_;  // made by the first sync; guarded by running_
};
