#pragma once

// One worker slot of the main frame: at most one worker runs in it at a time. The slot is busy
// from the start of its worker until that worker's thread has ended, just after the worker's
// last message.

#include <atomic>
#include <memory>
#include <thread>

#include "fetch/update_job.h"

class UpdateSlot {
 public:
  UpdateSlot() = default;
  // Asks a running worker to stop and waits for it; the frame must not be blocking it then.
  ~UpdateSlot();
  UpdateSlot(const UpdateSlot&) = delete;
  UpdateSlot& operator=(const UpdateSlot&) = delete;

  bool Busy() const { return running_ && running_->load(); }

  // Starts a worker on the job; false, and the job dropped, when the slot is busy.
  bool Start(std::unique_ptr<UpdateJob> job);

  // The running worker stops after its current channel (it still reports that it finished).
  void RequestStop();

  // Waits for the worker's thread. While it runs, its messages need a receiver that is not
  // this waiting thread.
  void Join();

 private:
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> running_;
  std::shared_ptr<std::atomic<bool>> stop_;
};
