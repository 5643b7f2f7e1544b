// The order of the channels' messages while their steps end in any order.

#include "fetch/step_sequencer.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

StepResult Result(size_t index) {
  StepResult result;
  result.index = index;
  return result;
}

TEST(StepSequencer, StepsEndingInAnyOrderAreHandedOverInTheOrderTaken) {
  StepSequencer sequencer(3, 1);
  for (int i = 0; i < 3; ++i)
    sequencer.WaitForRoom();
  sequencer.Finish(2, Result(20));
  sequencer.Finish(0, Result(0));
  sequencer.Finish(1, Result(10));
  sequencer.ProducerEnded();
  std::vector<size_t> order;
  StepResult result;
  for (size_t n = 0; sequencer.Next(n, result); ++n) {
    order.push_back(result.index);
    sequencer.Sent(n);
  }
  EXPECT_EQ(order, (std::vector<size_t>{0, 10, 20}));
}

// What is held is bounded: with the room full, a producer waits until the first is sent, even
// when later ones have ended.
TEST(StepSequencer, NoMoreThanTheRoomIsTakenAndNotYetSent) {
  StepSequencer sequencer(2, 1);
  sequencer.WaitForRoom();
  sequencer.WaitForRoom();
  sequencer.Finish(1, Result(1));
  std::atomic<bool> third{false};
  std::thread producer([&] {
    sequencer.WaitForRoom();
    third = true;
    sequencer.GiveBack();
    sequencer.ProducerEnded();
  });
  sequencer.Finish(0, Result(0));
  StepResult result;
  ASSERT_TRUE(sequencer.Next(0, result));
  EXPECT_FALSE(third);  // handed over, not yet sent
  sequencer.Sent(0);
  producer.join();
  EXPECT_TRUE(third);
  ASSERT_TRUE(sequencer.Next(1, result));
  EXPECT_EQ(result.index, 1u);
  sequencer.Sent(1);
  EXPECT_FALSE(sequencer.Next(2, result));  // every producer has ended
}

}  // namespace
