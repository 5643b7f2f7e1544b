/*
 * Runs one update job at a time on its own thread, sharing an atomic flag each for running and for
 * stopping.
 */
#include "update_slot.h"

#include "fetch/update_worker.h"

UpdateSlot::~UpdateSlot() {
  RequestStop();
  Join();
}

bool UpdateSlot::Start(std::unique_ptr<UpdateJob> job) {
  if (Busy()) return false;
  Join();  // the previous worker has ended: let its thread go
  running_ = std::make_shared<std::atomic<bool>>(true);
  // A new flag for each worker, so a stop asked of the previous one does not carry over.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  job->stopRequested = stop_;
  thread_ = std::thread([job = std::move(job), running = running_]() mutable {
    UpdateThreadProc(std::move(job));
    running->store(false);
  });
  return true;
}

void UpdateSlot::RequestStop() {
  if (stop_) stop_->store(true);
}

void UpdateSlot::Join() {
  if (thread_.joinable()) thread_.join();
}
