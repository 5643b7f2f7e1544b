/*
 * Passes results from several producer threads to one sender in number order, all state guarded by
 * one mutex. A producer calls WaitForRoom, then GiveBack or Finish, and ProducerEnded last. The
 * sender calls WaitBegun, Next and Sent for 0, 1, 2 and so on.
 */
#include "step_sequencer.h"

#include <algorithm>

// A room of 0 becomes 1, since WaitForRoom would otherwise never return.
StepSequencer::StepSequencer(size_t room, size_t producers)
    : room_(std::max<size_t>(room, 1)), producers_(producers) {}

void StepSequencer::WaitForRoom() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return used_ < room_; });
  ++used_;
}

void StepSequencer::GiveBack() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    --used_;
  }
  changed_.notify_all();
}

void StepSequencer::Begin(size_t order, size_t index) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    begun_[order] = index;
  }
  changed_.notify_all();
}

bool StepSequencer::WaitBegun(size_t order, size_t& index) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] {
    return begun_.count(order) > 0 || finished_.count(order) > 0 || ended_ == producers_;
  });
  // A step that has already finished is still found here, because begun_ keeps its entry until
  // Sent.
  const auto found = begun_.find(order);
  if (found == begun_.end()) return false;
  index = found->second;
  return true;
}

void StepSequencer::Finish(size_t order, StepResult result) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_[order] = std::move(result);
  }
  changed_.notify_all();
}

void StepSequencer::ProducerEnded() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ended_;
  }
  changed_.notify_all();
}

bool StepSequencer::Next(size_t order, StepResult& result) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return finished_.count(order) > 0 || ended_ == producers_; });
  const auto found = finished_.find(order);
  if (found == finished_.end()) return false;
  result = std::move(found->second);
  finished_.erase(found);
  return true;
}

void StepSequencer::Sent(size_t order) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // After Sent(2) this is 3, which lets WaitUntilSent(3) return; the room is freed here, not in
    // Finish, so results awaiting their turn still count.
    sent_ = order + 1;
    --used_;
    begun_.erase(order);
  }
  changed_.notify_all();
}

void StepSequencer::WaitUntilSent(size_t order) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return sent_ >= order; });
}
