/*
 * Runs one sync of the account and reports it to the frame as messages. Inside RunExclusive the
 * channels are announced and RunSync works on the snapshot; the tree changes, the notices and the
 * messages for each channel follow after it has returned. The set `begun` holds the records whose
 * opening 1125 still lacks its closing one, so a failed sync closes them as well as a successful
 * one. When RunExclusive declines, nothing is sent at all.
 */
#include "sync/sync_update_step.h"

#include <ctime>
#include <set>
#include <utility>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "sync/sync_texts.h"

namespace {

void Send(FrameMessageSink& frame, int msg, intptr_t wParam = 0, intptr_t lParam = 0) {
  FrameMessage message;
  message.msg = msg;
  message.wParam = wParam;
  message.lParam = lParam;
  frame.SendToFrame(std::move(message));
}

void SendText(FrameMessageSink& frame, std::string text) {
  FrameMessage message;
  message.msg = WM_UPDATE_ERROR;
  message.text = std::make_unique<std::string>(std::move(text));
  frame.SendToFrame(std::move(message));
}

// The document the sync has just written, read under its lock; null when it does not read.
std::unique_ptr<CRssDoc> StoredDocument(const std::string& url) {
  const std::string path = DataFilePath(url);
  DataFileLock lock(path, DataFileLock::kRead);
  auto doc = std::make_unique<CRssDoc>();
  // A file that reads well but names another address counts as unreadable, so the frame never gets
  // a document under the wrong channel.
  if (!doc->ReadDataFile(path).empty() || doc->m_strUrl != url) return nullptr;
  return doc;
}

}  // namespace

SyncUpdateStep::SyncUpdateStep(std::shared_ptr<SyncConnection> connection, ChannelTree snapshot,
                               SyncOptions options, SyncTreeSink& sink)
    : connection_(std::move(connection)),
      snapshot_(std::move(snapshot)),
      options_(std::move(options)),
      sink_(sink) {}

// The snapshot dates from before the changes, so it knows just the channels that already had the
// id. A channel linked in this run is found through its step, and one placed in this run through
// the map the sink filled.
int SyncUpdateStep::RecordOf(int feedId, const SyncOutcome& outcome,
                             const std::map<int, int>& added) const {
  const int entry = FindSyncedEntry(snapshot_, feedId);
  if (entry >= 0) return entry;
  for (const TreeChange& change : outcome.changes) {
    if (change.kind == TreeChange::kLinkChannel && change.channel.nSyncFeedId == feedId)
      return change.entry;
  }
  const auto found = added.find(feedId);
  return found == added.end() ? -1 : found->second;
}

void SyncUpdateStep::Run(FrameMessageSink& frame) {
  std::set<int> begun;
  SyncOutcome outcome;
  const bool ran = connection_->RunExclusive([&](SyncService& service) {
    for (size_t j = 0; j < snapshot_.entries.size(); ++j) {
      const int feedId = snapshot_.entries[j].nSyncFeedId;
      // If two live records carry one feed id, the first one in the tree is announced, which is
      // also the one RecordOf picks later.
      if (feedId > 0 && FindSyncedEntry(snapshot_, feedId) == static_cast<int>(j)) {
        Send(frame, WM_CHANNEL_UPDATING, static_cast<intptr_t>(j), 0);
        begun.insert(static_cast<int>(j));
      }
    }
    options_.now = std::time(nullptr);
    outcome = RunSync(service, snapshot_, options_);
  });
  if (!ran) return;  // another worker's sync has the account

  for (std::string& notice : outcome.notices)
    SendText(frame, std::move(notice));
  if (!outcome.error.empty()) {
    const std::string host = Utf8ToAnsi(ServerHost(connection_->Account().serverUrl), true);
    SendText(frame, sync_texts::SyncFailed(host, outcome.error));
  } else {
    std::map<int, int> added;
    // This has to come before the loop: it fills `added`, and the frame needs the new records in
    // place before messages name them by index.
    sink_.ApplySyncedTree(outcome.changes, added);
    for (SyncedChannel& channel : outcome.channels) {
      const int j = RecordOf(channel.feedId, outcome, added);
      if (j < 0) continue;  // its step found no place for it: the next sync places it
      if (!begun.count(j)) Send(frame, WM_CHANNEL_UPDATING, j, 0);
      // Taken out here because this loop sends the closing message itself; the last loop would
      // otherwise send it twice.
      begun.erase(j);
      if (!channel.newItems.empty()) {
        FrameMessage message;
        message.msg = WM_NEW_ITEMS;
        message.items = std::make_unique<RssItemArray>(std::move(channel.newItems));
        message.lParam = j;
        frame.SendToFrame(std::move(message));
      }
      if (std::unique_ptr<CRssDoc> doc = StoredDocument(channel.url)) {
        FrameMessage message;
        message.msg = WM_CHANNEL_DOC;
        message.doc = std::move(doc);
        frame.SendToFrame(std::move(message));
      }
      Send(frame, WM_CHANNEL_UPDATED, j);
      Send(frame, WM_CHANNEL_UPDATING, j, 1);
    }
  }
  for (int j : begun)  // the channels the sync did not change
    Send(frame, WM_CHANNEL_UPDATING, j, 1);
}
