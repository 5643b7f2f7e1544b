#pragma once

// The order in which an update's channels are announced while their exclusive steps run on
// several threads at once. Each channel gets a number when it is taken from the fetches (the
// order one step at a time would have had); the messages of its step are kept until every
// channel numbered before it has been sent, and then go out together, by one thread. The first
// of them (the channel is being updated) goes out as soon as the channel is first in line and
// its step has begun, so that the window shows it at work while its step runs, as it did one
// step at a time. At most `room` channels are taken and not yet sent, so what the finished
// steps hold stays bounded.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

#include "fetch/frame_messages.h"

// What the step of one channel has to say, in its order.
struct StepResult {
  size_t index = 0;  // the channel's place in the job's records
  size_t task = 0;   // and in the fetches
  std::vector<FrameMessage> messages;
  bool abandoned = false;  // the update was stopped before its step: nothing to say
};

// Keeps a step's messages instead of sending them.
class HeldMessages : public FrameMessageSink {
 public:
  void SendToFrame(FrameMessage message) override { messages.push_back(std::move(message)); }
  std::vector<FrameMessage> messages;
};

class StepSequencer {
 public:
  // `producers` threads take the channels and run their steps.
  StepSequencer(size_t room, size_t producers);
  StepSequencer(const StepSequencer&) = delete;
  StepSequencer& operator=(const StepSequencer&) = delete;

  // A producer waits for room for one more channel before it takes one.
  void WaitForRoom();
  // The room a producer waited for, given back: it took no channel.
  void GiveBack();
  // The step of the channel numbered `order`, record `index`, begins (an abandoned one never
  // does).
  void Begin(size_t order, size_t index);
  // The step of the channel numbered `order` has ended.
  void Finish(size_t order, StepResult result);
  // A producer takes no more channels (after its last Finish).
  void ProducerEnded();

  // The sender: waits until the step of the channel numbered `order` has begun (true, with its
  // record in `index`) or was abandoned or there is no such channel (false).
  bool WaitBegun(size_t order, size_t& index);
  // The sender: the result of the channel numbered `order` once its step has ended; false when
  // no channel has that number (every producer has ended without it).
  bool Next(size_t order, StepResult& result);
  // The sender has sent the messages of the channel numbered `order`: its room is free.
  void Sent(size_t order);
  // Waits until every channel numbered before `order` has been sent.
  void WaitUntilSent(size_t order);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  const size_t room_;
  const size_t producers_;
  size_t used_ = 0;
  size_t ended_ = 0;
  size_t sent_ = 0;                 // channels numbered below it are sent
  std::map<size_t, size_t> begun_;  // order -> record, until sent
  std::map<size_t, StepResult> finished_;
};
