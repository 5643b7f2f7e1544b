#include "sync_journal.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "sync/article_index.h"
#include "sync/json_file.h"

namespace {

constexpr const char* kFormat = "Gleanpost sync journal 1";

const char* KindName(JournalEntry::Kind kind) {
  switch (kind) {
    case JournalEntry::kFeedRead:
      return "feed-read";
    case JournalEntry::kUnsubscribe:
      return "unsubscribe";
    default:
      return "flag";
  }
}

}  // namespace

SyncJournal::SyncJournal(std::string path) : path_(std::move(path)) {}

std::string SyncJournal::DefaultPath() { return SyncDir() + "journal.json"; }

std::string SyncJournal::LoadLocked(std::vector<JournalEntry>& entries, long long& next) const {
  entries.clear();
  next = 1;
  nlohmann::json doc;
  std::string error = ReadJsonFile(path_, kFormat, doc);
  if (!error.empty() || doc.is_null()) return error;
  if (doc["next"].is_number_integer()) next = std::max(1LL, doc["next"].get<long long>());
  if (!doc["entries"].is_array()) return std::string();
  for (const nlohmann::json& row : doc["entries"]) {
    if (!row.is_object()) continue;
    JournalEntry entry;
    entry.seq = row.value("seq", 0LL);
    entry.feedId = row.value("feed", 0);
    const std::string kind = row.value("kind", "");
    if (kind == "feed-read") {
      entry.kind = JournalEntry::kFeedRead;
      entry.upTo = row.value("upTo", 0LL);
    } else if (kind == "unsubscribe") {
      entry.kind = JournalEntry::kUnsubscribe;
    } else if (kind == "flag") {
      entry.kind = JournalEntry::kFlag;
      entry.link = Utf8ToAnsi(row.value("link", ""), true);
      entry.read = row.value("read", 0) != 0;
    } else {
      continue;
    }
    if (entry.seq <= 0 || entry.feedId <= 0) continue;
    next = std::max(next, entry.seq + 1);
    entries.push_back(std::move(entry));
  }
  return std::string();
}

std::string SyncJournal::SaveLocked(const std::vector<JournalEntry>& entries,
                                    long long next) const {
  nlohmann::json rows = nlohmann::json::array();
  for (const JournalEntry& e : entries) {
    nlohmann::json row = {{"seq", e.seq}, {"kind", KindName(e.kind)}, {"feed", e.feedId}};
    if (e.kind == JournalEntry::kFlag) {
      row["link"] = AnsiToUtf8(e.link);
      row["read"] = e.read ? 1 : 0;
    } else if (e.kind == JournalEntry::kFeedRead) {
      row["upTo"] = e.upTo;
    }
    rows.push_back(std::move(row));
  }
  return WriteJsonFile(path_, kFormat, {{"next", next}, {"entries", std::move(rows)}});
}

std::string SyncJournal::Append(std::vector<JournalEntry> added) {
  if (added.empty()) return std::string();
  EnsureDirectory(DirectoryOf(path_));
  FolderLock lock(DirectoryOf(path_));
  std::vector<JournalEntry> entries;
  long long next = 1;
  std::string error = LoadLocked(entries, next);
  if (!error.empty()) return error;
  for (JournalEntry& entry : added) {
    if (entry.kind == JournalEntry::kFlag) {
      // Only the last state of an item is ever sent.
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [&](const JournalEntry& e) {
                                     return e.kind == JournalEntry::kFlag &&
                                            e.feedId == entry.feedId && e.link == entry.link;
                                   }),
                    entries.end());
    }
    entry.seq = next++;
    entries.push_back(std::move(entry));
  }
  return SaveLocked(entries, next);
}

std::string SyncJournal::RecordFlags(int feedId,
                                     const std::vector<std::pair<std::string, bool>>& flags) {
  if (feedId <= 0) return std::string();
  std::vector<JournalEntry> added;
  added.reserve(flags.size());
  for (const auto& [link, read] : flags) {
    JournalEntry entry;
    entry.kind = JournalEntry::kFlag;
    entry.feedId = feedId;
    entry.link = link;
    entry.read = read;
    added.push_back(std::move(entry));
  }
  return Append(std::move(added));
}

std::string SyncJournal::RecordFeedRead(int feedId, long long upTo) {
  if (feedId <= 0) return std::string();
  JournalEntry entry;
  entry.kind = JournalEntry::kFeedRead;
  entry.feedId = feedId;
  entry.upTo = upTo;
  return Append({entry});
}

std::string SyncJournal::RecordUnsubscribe(int feedId) {
  if (feedId <= 0) return std::string();
  JournalEntry entry;
  entry.kind = JournalEntry::kUnsubscribe;
  entry.feedId = feedId;
  return Append({entry});
}

std::string SyncJournal::Load(std::vector<JournalEntry>& entries) const {
  FolderLock lock(DirectoryOf(path_));
  long long next = 1;
  return LoadLocked(entries, next);
}

std::string SyncJournal::RemoveThrough(long long seq) {
  FolderLock lock(DirectoryOf(path_));
  std::vector<JournalEntry> entries;
  long long next = 1;
  std::string error = LoadLocked(entries, next);
  if (!error.empty()) return error;
  const size_t before = entries.size();
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [seq](const JournalEntry& e) { return e.seq <= seq; }),
                entries.end());
  if (entries.size() == before) return std::string();
  return SaveLocked(entries, next);
}

std::string RecordSyncedReadFlag(const ChannelEntry& channel, const std::string& itemLink,
                                 bool read) {
  return RecordSyncedReadFlags(channel, {{itemLink, read}});
}

std::string RecordSyncedReadFlags(const ChannelEntry& channel,
                                  const std::vector<std::pair<std::string, bool>>& flags) {
  if (channel.nSyncFeedId <= 0) return std::string();
  return SyncJournal(SyncJournal::DefaultPath()).RecordFlags(channel.nSyncFeedId, flags);
}

std::string RecordSyncedChannelRead(const ChannelEntry& channel) {
  if (channel.nSyncFeedId <= 0) return std::string();
  FeedArticles feed;
  LoadFeedArticles(channel.nSyncFeedId, feed);
  return SyncJournal(SyncJournal::DefaultPath()).RecordFeedRead(channel.nSyncFeedId, feed.MaxId());
}

std::string RecordSyncedUnsubscribe(const ChannelEntry& channel) {
  if (channel.nSyncFeedId <= 0) return std::string();
  return SyncJournal(SyncJournal::DefaultPath()).RecordUnsubscribe(channel.nSyncFeedId);
}
