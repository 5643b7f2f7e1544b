/*
 * Passes read-flag changes on to the journal when the file's address belongs to a synced channel,
 * and answers other addresses with empty text. The map from address to feed id sits in a shared
 * block that the installed observer holds too, and SetChannels replaces it whole under the mutex
 * that Record takes for its lookup.
 */
#include "sync/synced_read_flag_recorder.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "sync/sync_journal.h"

struct SyncedReadFlagRecorder::Channels {
  std::mutex mutex;
  std::unordered_map<std::string, int> feedOf;  // address -> feed id

  std::string Record(const std::string& url, const std::vector<ReadFlagChange>& changes) {
    ChannelEntry channel;
    {
      // Held for the lookup alone, so writing the journal does not hold up SetChannels.
      std::lock_guard<std::mutex> lock(mutex);
      const auto found = feedOf.find(url);
      if (found == feedOf.end()) return std::string();
      channel.nSyncFeedId = found->second;
    }
    channel.strLink = url;
    std::vector<std::pair<std::string, bool>> flags;
    flags.reserve(changes.size());
    for (const ReadFlagChange& change : changes)
      flags.emplace_back(change.key, change.read);
    return RecordSyncedReadFlags(channel, flags);
  }
};

SyncedReadFlagRecorder::SyncedReadFlagRecorder() : channels_(std::make_shared<Channels>()) {}

SyncedReadFlagRecorder::~SyncedReadFlagRecorder() {
  // A recorder that was never installed leaves the process's observer alone.
  if (installed_) SetReadFlagObserver(nullptr);
}

void SyncedReadFlagRecorder::SetChannels(const ChannelEntries& entries) {
  std::unordered_map<std::string, int> feedOf;
  for (const ChannelEntry& entry : entries) {
    // Gone feeds have negative ids and are left out; of two records with one address the later
    // wins.
    if (entry.bDeleted == 0 && entry.nSyncFeedId > 0) feedOf[entry.strLink] = entry.nSyncFeedId;
  }
  std::lock_guard<std::mutex> lock(channels_->mutex);
  channels_->feedOf = std::move(feedOf);
}

std::string SyncedReadFlagRecorder::Record(const std::string& url,
                                           const std::vector<ReadFlagChange>& changes) const {
  return channels_->Record(url, changes);
}

void SyncedReadFlagRecorder::Install() {
  // The observer holds the channels, not this object: a marking thread that took the observer
  // just before this object went still finds them.
  std::shared_ptr<Channels> channels = channels_;
  SetReadFlagObserver(
      [channels](const std::string& url, const std::vector<ReadFlagChange>& changes) {
        return channels->Record(url, changes);
      });
  installed_ = true;
}
