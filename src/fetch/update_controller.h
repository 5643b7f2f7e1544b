#pragma once

// How updates are started: the two commands, the start-up update and the 15-minute timer, each
// handing one worker a copy of the channel records with the due channels marked. The main frame
// owns one controller and routes its commands and timer here; the marking rules are free
// functions, testable on their own.

#include <functional>
#include <optional>
#include <vector>

#include "fetch/update_slot.h"
#include "store/channel_entry.h"
#include "store/rss_doc.h"

constexpr int kUpdateTimerId = 1;
constexpr int kUpdateTimerMilliseconds = 15 * 60 * 1000;

// The selected tree node for "更新(&U)": its item value (a record index, or -1 for a group) and,
// for a group, the item values of its direct children. No value: nothing is selected.
struct TreeSelection {
  std::optional<int> itemValue;
  std::vector<int> childValues;
};

// Marks every record but those of gone channels.
void MarkAllChannels(ChannelEntries& entries);
// Marks the selected channel (gone or not: the user asks for it), or the channels directly
// inside the selected group that are not gone.
void MarkSelectedChannels(ChannelEntries& entries, const TreeSelection& selection);
// The timer's rule: every live record of a channel not gone whose period divides `tick`.
void MarkDueChannels(ChannelEntries& entries, int tick);
// A channel's period in ticks: its interval divided by 15, truncated; intervals under 15
// minutes (only a hand-edited tree file has them) count as 15.
int TicksPerUpdate(int intervalMinutes);

class UpdateController {
 public:
  explicit UpdateController(FrameMessageSink& frame) : frame_(frame) {}
  // The same with a backoff book of the caller's (tests give one with their own clock).
  UpdateController(FrameMessageSink& frame, std::shared_ptr<FetchBackoff> backoff)
      : frame_(frame), backoff_(std::move(backoff)) {}

  // "全部更新(&U)" (32776): every channel, in the command slot. False when the slot was busy.
  bool OnUpdateAll(const ChannelEntries& entries, CRssDoc& curDoc);
  // "更新(&U)" (32777): the selected channel or group, in the command slot.
  bool OnUpdateChannel(const ChannelEntries& entries, const TreeSelection& selection,
                       CRssDoc& curDoc);
  // The start-up update: every channel, in the automatic slot.
  bool StartAutoUpdateAll(const ChannelEntries& entries, CRssDoc& curDoc);
  // Timer `id`; timer 1 starts a worker for the due channels when the automatic slot is free,
  // and counts the tick either way.
  void OnTimer(int id, const ChannelEntries& entries, CRssDoc& curDoc);
  // The sync alone (a subscription made here goes to the server now), in the command slot.
  // False when the slot was busy or there is nothing to sync.
  bool StartSync(const ChannelEntries& entries, CRssDoc& curDoc);
  // The handler of WM_UPDATE_FINISHED.
  void OnUpdateFinished() { m_bUpdating = 0; }

  // Makes the step a job runs before its channels, the account's sync (null: no account). Asked
  // for by 全部更新, the start-up update, every tick of the timer and StartSync, and by 更新 when
  // the selection holds a channel of the sync's server. Called on the caller's thread.
  using PreludeFactory = std::function<std::unique_ptr<UpdatePrelude>()>;
  void SetPreludeFactory(PreludeFactory factory) { m_preludeFactory = std::move(factory); }

  // Whether 32776 and 32777 are enabled.
  bool CanUpdateAll() const { return !(m_bUpdating == 1 && m_hUpdateThread.Busy()); }
  bool CanUpdateChannel(bool nodeSelected) const { return nodeSelected && CanUpdateAll(); }

  // Where the workers get the passwords of feeds behind one (shared with them).
  void SetPasswordSource(std::shared_ptr<FeedPasswordSource> source) {
    passwords_ = std::move(source);
  }

  // At close: both workers stop after their current channel.
  void RequestStop();
  bool AnyBusy() const { return m_hUpdateThread.Busy() || m_hAutoUpdateThread.Busy(); }

  UpdateSlot m_hUpdateThread;      // the commands' slot
  UpdateSlot m_hAutoUpdateThread;  // the start-up update's and the timer's slot
  int m_bUpdating = 0;             // 1 while a command's or the start-up update's worker runs
  int m_nTimerTicks = 1;           // the number of the next tick

 private:
  std::unique_ptr<UpdateJob> MakeJob(const ChannelEntries& entries);
  void AddPrelude(UpdateJob& job);
  bool Start(UpdateSlot& slot, std::unique_ptr<UpdateJob> job, CRssDoc& curDoc);
  bool StartAll(UpdateSlot& slot, const ChannelEntries& entries, CRssDoc& curDoc);

  FrameMessageSink& frame_;
  // Shared by both slots' workers: a server's pause holds for both.
  std::shared_ptr<FetchBackoff> backoff_ = std::make_shared<FetchBackoff>();
  PreludeFactory m_preludeFactory;
  std::shared_ptr<FeedPasswordSource> passwords_;
};
