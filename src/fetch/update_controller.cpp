#include "update_controller.h"

#include "store/read_flag_save.h"

void MarkAllChannels(ChannelEntries& entries) {
  for (ChannelEntry& entry : entries) {
    if (entry.nGone == kChannelLive) entry.bUpdate = 1;
  }
}

void MarkSelectedChannels(ChannelEntries& entries, const TreeSelection& selection) {
  if (!selection.itemValue) return;
  auto mark = [&entries](int value, bool evenGone) {
    if (value < 0 || value >= static_cast<int>(entries.size())) return;
    ChannelEntry& entry = entries[static_cast<size_t>(value)];
    if (evenGone || entry.nGone == kChannelLive) entry.bUpdate = 1;
  };
  // A gone channel is fetched when the user asks for it by itself.
  if (*selection.itemValue >= 0) {
    mark(*selection.itemValue, true);
    return;
  }
  // A group: its own channels; groups nested in it keep theirs.
  for (int value : selection.childValues) {
    if (value != -1) mark(value, false);
  }
}

int TicksPerUpdate(int intervalMinutes) {
  return (intervalMinutes < 15 ? 15 : intervalMinutes) / 15;
}

void MarkDueChannels(ChannelEntries& entries, int tick) {
  for (ChannelEntry& entry : entries) {
    if (entry.bDeleted == 0 && entry.nGone == kChannelLive &&
        tick % TicksPerUpdate(entry.nTTU) == 0)
      entry.bUpdate = 1;
  }
}

namespace {

// The window holds its web engine besides an update, so its updates hold less at once than the
// tool's: a smaller budget of bodies ahead, two steps at once, and each channel's leftovers
// given back at once. Measured by ui_update_bench on 200 feeds, each of the three takes 1-3 MB
// off the window's peak; four steps instead of two gained the window no time.
constexpr size_t kWindowAheadBytes = 2u * 1024 * 1024;
constexpr size_t kWindowSteps = 2;

}  // namespace

std::unique_ptr<UpdateJob> UpdateController::MakeJob(const ChannelEntries& entries) {
  auto job = std::make_unique<UpdateJob>();
  job->pFrame = &frame_;
  job->aheadBytes = kWindowAheadBytes;
  job->mostSteps = kWindowSteps;
  job->trimEachChannel = true;
  job->pEntries = std::make_unique<ChannelEntries>(entries);
  job->backoff = backoff_;
  job->passwords = passwords_;
  return job;
}

void UpdateController::AddPrelude(UpdateJob& job) {
  if (m_preludeFactory) job.prelude = m_preludeFactory();
}

bool UpdateController::Start(UpdateSlot& slot, std::unique_ptr<UpdateJob> job, CRssDoc& curDoc) {
  // Read flags set by the user reach the data file before the worker reads it, without
  // dropping what another worker merged meanwhile. An empty document (no channel shown) is
  // refused without touching any file.
  SaveReadFlags(curDoc);
  return slot.Start(std::move(job));
}

bool UpdateController::StartAll(UpdateSlot& slot, const ChannelEntries& entries, CRssDoc& curDoc) {
  if (slot.Busy()) return false;
  m_bUpdating = 1;
  auto job = MakeJob(entries);
  MarkAllChannels(*job->pEntries);
  AddPrelude(*job);
  return Start(slot, std::move(job), curDoc);
}

bool UpdateController::OnUpdateAll(const ChannelEntries& entries, CRssDoc& curDoc) {
  return StartAll(m_hUpdateThread, entries, curDoc);
}

bool UpdateController::OnUpdateChannel(const ChannelEntries& entries,
                                       const TreeSelection& selection, CRssDoc& curDoc) {
  if (m_hUpdateThread.Busy()) return false;
  m_bUpdating = 1;
  auto job = MakeJob(entries);
  MarkSelectedChannels(*job->pEntries, selection);
  for (const ChannelEntry& entry : *job->pEntries) {
    if (entry.bUpdate != 0 && entry.nSyncFeedId > 0) {
      AddPrelude(*job);
      break;
    }
  }
  return Start(m_hUpdateThread, std::move(job), curDoc);
}

bool UpdateController::StartSync(const ChannelEntries& entries, CRssDoc& curDoc) {
  if (m_hUpdateThread.Busy()) return false;
  auto job = MakeJob(entries);
  AddPrelude(*job);
  if (!job->prelude) return false;
  m_bUpdating = 1;
  return Start(m_hUpdateThread, std::move(job), curDoc);
}

bool UpdateController::StartAutoUpdateAll(const ChannelEntries& entries, CRssDoc& curDoc) {
  return StartAll(m_hAutoUpdateThread, entries, curDoc);
}

void UpdateController::OnTimer(int id, const ChannelEntries& entries, CRssDoc& curDoc) {
  if (id != kUpdateTimerId) return;
  if (!m_hAutoUpdateThread.Busy()) {
    auto job = MakeJob(entries);
    MarkDueChannels(*job->pEntries, m_nTimerTicks);
    AddPrelude(*job);
    Start(m_hAutoUpdateThread, std::move(job), curDoc);
  }
  ++m_nTimerTicks;
}

void UpdateController::RequestStop() {
  m_hUpdateThread.RequestStop();
  m_hAutoUpdateThread.RequestStop();
}
