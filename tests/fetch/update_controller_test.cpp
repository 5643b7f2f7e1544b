/*
 * Checks which channels a timer tick or a tree selection marks for update, then drives the
 * controller with real worker threads. The marking functions are called directly on entry lists.
 * The controller tests share a recording frame: while it is held, a worker blocks inside its first
 * message, so a busy slot can be examined without a race. Each such test must release the frame
 * before it waits for idle, and the recorded lines then tell what the workers did.
 */
#include "fetch/update_controller.h"

#include <gtest/gtest.h>

#include "fetch/update_test_support.h"
#include "store/data_file_name.h"

namespace {

// Leaves bUpdate at 0 in every entry, so a mark found later was set by the code under test.
ChannelEntries Unmarked(std::initializer_list<int> intervals) {
  ChannelEntries entries;
  for (int minutes : intervals) {
    ChannelEntry entry = Channel("c", "http://127.0.0.1:1/rss", 0);
    entry.nTTU = minutes;
    entries.push_back(entry);
  }
  return entries;
}

std::vector<int> Marked(const ChannelEntries& entries) {
  std::vector<int> marked;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].bUpdate) marked.push_back(static_cast<int>(i));
  }
  return marked;
}

TEST(MarkDueChannels, FetchesAChannelAtEveryMultipleOfItsPeriod) {
  struct Case {
    int minutes;
    // Whole ticks only, at least one: 50 minutes gives 50 / 15 = 3, while 14, 0 and -30 give 1.
    int period;  // in ticks of 15 minutes
  } cases[] = {{15, 1}, {30, 2}, {60, 4}, {1440, 96}, {45, 3}, {50, 3}, {0, 1}, {14, 1}, {-30, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(TicksPerUpdate(c.minutes), c.period) << c.minutes;
    std::vector<int> due;
    for (int tick = 1; tick <= 200; ++tick) {
      // A new list for each tick, so a mark from an earlier tick cannot count again.
      ChannelEntries entries = Unmarked({c.minutes});
      MarkDueChannels(entries, tick);
      if (entries[0].bUpdate) due.push_back(tick);
    }
    std::vector<int> expected;
    // The first fetch falls one full period after the start, not on tick 1: a period of 96 gives
    // ticks 96 and 192 within the 200.
    for (int tick = c.period; tick <= 200; tick += c.period)
      expected.push_back(tick);
    EXPECT_EQ(due, expected) << c.minutes << " minutes";
  }
}

TEST(MarkDueChannels, PassesOverDeletedChannels) {
  ChannelEntries entries = Unmarked({15, 15});
  entries[0].bDeleted = 1;
  // With a period of 1 both channels are due at tick 4, so only the deletion can keep channel 0
  // out.
  MarkDueChannels(entries, 4);
  EXPECT_EQ(Marked(entries), std::vector<int>{1});
}

TEST(MarkSelectedChannels, MarksTheChannelOrTheGroupsOwnChannels) {
  struct Case {
    const char* what;
    TreeSelection selection;
    std::vector<int> marked;
  } cases[] = {
      {"a channel", {2, {}}, {2}},
      {"a group", {-1, {0, -1, 3}}, {0, 3}},  // the nested group (-1) is passed over
      {"an empty group", {-1, {}}, {}},
      {"nothing", {std::nullopt, {}}, {}},
      {"a stale index", {9, {}}, {}},
  };
  for (const Case& c : cases) {
    ChannelEntries entries = Unmarked({60, 60, 60, 60});
    MarkSelectedChannels(entries, c.selection);
    EXPECT_EQ(Marked(entries), c.marked) << c.what;
  }
}

class UpdateControllerTest : public ::testing::Test {
 protected:
  // A test that ends early at a failed ASSERT may leave a worker blocked in the held frame;
  // releasing it lets that worker go on and see the stop request.
  ~UpdateControllerTest() override {
    frame_.Release();
    controller_.RequestStop();
  }

  // Gives false after five seconds, which is also what happens if the frame is still held, since a
  // blocked worker cannot finish.
  bool WaitIdle() {
    return Eventually([&] { return !controller_.AnyBusy(); });
  }

  // Members are destroyed in reverse order, so the controller goes before the frame it refers to,
  // and both go before the state folder.
  StateFolder state_;
  RecordingFrame frame_;
  UpdateController controller_{frame_};
  CRssDoc curDoc_;
};

TEST_F(UpdateControllerTest, ACommandWhoseSlotIsBusyDoesNothing) {
  frame_.Hold();
  EXPECT_TRUE(controller_.CanUpdateAll());
  ASSERT_TRUE(controller_.OnUpdateAll({}, curDoc_));
  ASSERT_TRUE(frame_.WaitFor(1));  // the worker now waits in its 1129
  EXPECT_EQ(controller_.m_bUpdating, 1);
  EXPECT_FALSE(controller_.CanUpdateAll());
  EXPECT_FALSE(controller_.CanUpdateChannel(true));
  EXPECT_FALSE(controller_.OnUpdateAll({}, curDoc_));
  EXPECT_FALSE(controller_.OnUpdateChannel({}, TreeSelection{0, {}}, curDoc_));
  // The automatic slot is another slot.
  EXPECT_TRUE(controller_.StartAutoUpdateAll({}, curDoc_));

  frame_.Release();
  ASSERT_TRUE(WaitIdle());
  // The recording frame only notes the 1129 and does not pass it on, so the test makes this call
  // itself.
  controller_.OnUpdateFinished();
  EXPECT_EQ(controller_.m_bUpdating, 0);
  EXPECT_TRUE(controller_.CanUpdateAll());
  // A free slot is not enough here: the argument alone turns the answer to false.
  EXPECT_FALSE(controller_.CanUpdateChannel(false));
  EXPECT_TRUE(controller_.OnUpdateAll({}, curDoc_));
}

TEST_F(UpdateControllerTest, TimerTicksCountEvenWhenTheirWorkerCannotStart) {
  const ChannelEntries entries = Unmarked({15, 30});
  frame_.Hold();
  controller_.OnTimer(kUpdateTimerId, entries, curDoc_);  // tick 1: channel 0
  ASSERT_TRUE(frame_.WaitFor(1));
  controller_.OnTimer(kUpdateTimerId, entries, curDoc_);  // tick 2: skipped, slot busy
  controller_.OnTimer(7, entries, curDoc_);               // another timer: nothing
  // Two ticks of the update timer bring the counter to 3, so it holds the number of the next tick;
  // timer 7 did not move it.
  EXPECT_EQ(controller_.m_nTimerTicks, 3);
  EXPECT_EQ(controller_.m_bUpdating, 0);
  frame_.Release();
  ASSERT_TRUE(WaitIdle());

  controller_.OnTimer(kUpdateTimerId, entries, curDoc_);  // tick 3: channel 0 again
  ASSERT_TRUE(WaitIdle());
  controller_.OnTimer(kUpdateTimerId, entries, curDoc_);  // tick 4: both
  ASSERT_TRUE(WaitIdle());
  std::vector<std::string> begun;
  for (const std::string& line : frame_.Lines()) {
    // Keeps the message that begins a channel, "1125 i 0", and drops the one that ends it, "1125 i
    // 1".
    if (line.rfind("1125 ", 0) == 0 && line.back() == '0') begun.push_back(line);
  }
  // Ticks 1 and 3 give channel 0, and tick 4 gives channels 0 and 1. Had the skipped tick not
  // counted, the second worker would have run as tick 2 and channel 1 would come before the last
  // channel 0.
  EXPECT_EQ(begun, (std::vector<std::string>{"1125 0 0", "1125 0 0", "1125 0 0", "1125 1 0"}));
}

TEST_F(UpdateControllerTest, TheShownDocumentIsSavedBeforeTheWorkerStarts) {
  curDoc_.m_strUrl = "http://127.0.0.1:1/shown";
  RssItem item;
  item.m_strLink = "http://x/1";
  curDoc_.AddItem(item);
  curDoc_.MarkRead(0);
  frame_.Hold();
  ASSERT_TRUE(controller_.OnUpdateChannel({}, TreeSelection{}, curDoc_));
  // Read without waiting for the worker, since the file must be complete by the time
  // OnUpdateChannel returns.
  CRssDoc onDisk;
  ASSERT_EQ(onDisk.ReadDataFile(DataFilePath(curDoc_.m_strUrl)), "");
  EXPECT_EQ(onDisk.GetItem(0).m_bRead, 1);
  frame_.Release();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(frame_.Lines(), std::vector<std::string>{"1129"});  // nothing was selected
}

TEST_F(UpdateControllerTest, StopRequestEndsBothWorkersAfterTheirChannel) {
  const ChannelEntries entries = Unmarked({15, 15, 15});
  frame_.Hold();
  ASSERT_TRUE(controller_.OnUpdateAll(entries, curDoc_));
  ASSERT_TRUE(frame_.WaitFor(1));  // inside channel 0
  // The worker is blocked in the message that begins channel 0, so the request arrives before
  // channel 1 can begin; the closing 1129 is still sent.
  controller_.RequestStop();
  frame_.Release();
  ASSERT_TRUE(WaitIdle());
  const std::vector<std::string> lines = frame_.Lines();
  EXPECT_EQ(lines.front(), "1125 0 0");
  EXPECT_EQ(lines.back(), "1129");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "1125 1 0"), 0);
}

// Which jobs sync the account first: every update of all channels (the command, the start-up
// update, each tick of the timer) and StartSync; 更新 only when its selection holds a channel of
// the sync's server.
TEST_F(UpdateControllerTest, WhichJobsSyncTheAccountFirst) {
  // Leaves a line, "1132 sync", that shows in the record whether the prelude ran.
  struct Marker : UpdatePrelude {
    void Run(FrameMessageSink& frame) override {
      FrameMessage message;
      message.msg = WM_UPDATE_ERROR;
      message.text = std::make_unique<std::string>("sync");
      frame.SendToFrame(std::move(message));
    }
  };
  bool account = true;
  // The flag is captured by reference, so clearing it at the end of the test makes this same
  // factory return null.
  controller_.SetPreludeFactory([&account]() -> std::unique_ptr<UpdatePrelude> {
    if (!account) return nullptr;
    return std::make_unique<Marker>();
  });
  ChannelEntries entries = Unmarked({60, 60});
  entries[1].nSyncFeedId = 4;
  struct Case {
    const char* what;
    std::function<bool()> start;
    bool syncs;
  };
  const Case cases[] = {
      {"全部更新", [&] { return controller_.OnUpdateAll(entries, curDoc_); }, true},
      {"start-up", [&] { return controller_.StartAutoUpdateAll(entries, curDoc_); }, true},
      {"a tick with nothing due",
       [&] {
         // Intervals of 60 minutes mean a period of 4 ticks, and this is the controller's tick 1,
         // so no channel is due and yet the prelude must run.
         controller_.OnTimer(kUpdateTimerId, entries, curDoc_);
         return true;
       },
       true},
      {"更新 of a local channel",
       [&] {
         return controller_.OnUpdateChannel(entries, TreeSelection{0, {}}, curDoc_);
       },
       false},
      {"更新 of a synced channel",
       [&] {
         return controller_.OnUpdateChannel(entries, TreeSelection{1, {}}, curDoc_);
       },
       true},
      {"the sync alone", [&] { return controller_.StartSync(entries, curDoc_); }, true},
  };
  for (const Case& c : cases) {
    // The frame keeps its lines across the cases, so the search starts after those of earlier
    // cases.
    const size_t before = frame_.Lines().size();
    ASSERT_TRUE(c.start()) << c.what;
    ASSERT_TRUE(WaitIdle()) << c.what;
    const std::vector<std::string> lines = frame_.Lines();
    const bool synced = std::find(lines.begin() + static_cast<long>(before), lines.end(),
                                  "1132 sync") != lines.end();
    EXPECT_EQ(synced, c.syncs) << c.what;
    controller_.OnUpdateFinished();
  }
  account = false;
  // With a null prelude the start is refused, and m_bUpdating must not be left set.
  EXPECT_FALSE(controller_.StartSync(entries, curDoc_));  // nothing to sync
  EXPECT_EQ(controller_.m_bUpdating, 0);
}

}  // namespace
