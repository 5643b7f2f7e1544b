/*
 * Keeps the changes that wait for the server as numbered entries in one JSON file. Every edit goes
 * the same way: take the folder lock, read the whole list with LoadLocked, change it in memory,
 * write it back with SaveLocked. Changes enter through Append, which drops what they supersede and
 * numbers them; a sync reads a snapshot with Load and later clears what it sent with
 * RemoveThrough. The sequence numbers tie these together, so none may be given out twice. The
 * functions at the end choose the record by the channel's nSyncFeedId.
 */
#include "sync_journal.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "store/item_identity.h"
#include "sync/article_index.h"
#include "sync/json_file.h"

namespace {

constexpr const char* kFormat = "Gleanpost sync journal 1";

// These names must match the ones LoadLocked compares. A new kind needs a case here and a branch
// there, or it is written as "flag".
const char* KindName(JournalEntry::Kind kind) {
  switch (kind) {
    case JournalEntry::kFeedRead:
      return "feed-read";
    case JournalEntry::kUnsubscribe:
      return "unsubscribe";
    case JournalEntry::kSubscribe:
      return "subscribe";
    default:
      return "flag";
  }
}

}  // namespace

SyncJournal::SyncJournal(std::string path) : path_(std::move(path)) {}

std::string SyncJournal::DefaultPath() { return SyncDir() + "journal.json"; }

// The caller holds the folder lock. Rows that can't be used are skipped without an error, so the
// next SaveLocked leaves them out of the file for good. A null document without an error gives an
// empty journal whose next number is 1.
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
    } else if (kind == "subscribe") {
      entry.kind = JournalEntry::kSubscribe;
      entry.url = Utf8ToAnsi(row.value("url", ""), true);
      entry.categoryId = row.value("cat", 0);
    } else if (kind == "flag") {
      entry.kind = JournalEntry::kFlag;
      if (row.contains("key")) {
        entry.key = Utf8ToAnsi(row.value("key", ""), true);
      } else {
        entry.key = LinkKey(Utf8ToAnsi(row.value("link", ""), true));
      }
      entry.read = row.value("read", 0) != 0;
    } else {
      continue;
    }
    // A subscription has no feed id until the server gives one, so its address names it; the other
    // kinds need a feed id above 0.
    const bool named =
        entry.kind == JournalEntry::kSubscribe ? !entry.url.empty() : entry.feedId > 0;
    if (entry.seq <= 0 || !named) continue;
    // Keeps the counter above every number in the list, whatever the file says: a stored next of 3
    // beside an entry 7 gives 8. A number used twice would let RemoveThrough drop a change that
    // was never sent.
    next = std::max(next, entry.seq + 1);
    entries.push_back(std::move(entry));
  }
  return std::string();
}

// The caller holds the folder lock. The counter is written even when the list is empty, so
// numbering goes on after a sync has cleared the journal. Fields of other kinds are left out and
// come back as their defaults.
std::string SyncJournal::SaveLocked(const std::vector<JournalEntry>& entries,
                                    long long next) const {
  nlohmann::json rows = nlohmann::json::array();
  for (const JournalEntry& e : entries) {
    nlohmann::json row = {{"seq", e.seq}, {"kind", KindName(e.kind)}};
    if (e.kind == JournalEntry::kSubscribe) {
      // JSON text is UTF-8 while entries hold code page text; LoadLocked converts back.
      row["url"] = AnsiToUtf8(e.url);
      row["cat"] = e.categoryId;
    } else {
      row["feed"] = e.feedId;
    }
    if (e.kind == JournalEntry::kFlag) {
      row["key"] = AnsiToUtf8(e.key);
      row["read"] = e.read ? 1 : 0;
    } else if (e.kind == JournalEntry::kFeedRead) {
      row["upTo"] = e.upTo;
    }
    rows.push_back(std::move(row));
  }
  return WriteJsonFile(path_, kFormat, {{"next", next}, {"entries", std::move(rows)}});
}

// Superseded entries are removed and the new one goes to the end under a new number, so the list
// stays in sequence order. With flag 1 for item "a" of feed 12 and next at 2, a new flag for the
// same item removes 1 and is stored as 2; a sync that had already read 1 then calls
// RemoveThrough(1), and 2 stays.
std::string SyncJournal::Append(std::vector<JournalEntry> added) {
  if (added.empty()) return std::string();
  // The lock is taken on this folder, which ForgetSyncAccount may have removed, so it is made
  // first.
  EnsureDirectory(DirectoryOf(path_));
  FolderLock lock(DirectoryOf(path_));
  std::vector<JournalEntry> entries;
  long long next = 1;
  std::string error = LoadLocked(entries, next);
  // Leaving here keeps a journal that could not be read from being replaced by the new entries
  // alone.
  if (!error.empty()) return error;
  for (JournalEntry& entry : added) {
    // Only the last state of an item is ever sent, and a feed is subscribed once.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const JournalEntry& e) {
                                   if (e.kind != entry.kind) return false;
                                   if (e.kind == JournalEntry::kFlag)
                                     return e.feedId == entry.feedId && e.key == entry.key;
                                   // Feed-read and unsubscribe entries give false here, so
                                   // repeated ones are all kept.
                                   return e.kind == JournalEntry::kSubscribe && e.url == entry.url;
                                 }),
                  entries.end());
    entry.seq = next++;
    entries.push_back(std::move(entry));
  }
  return SaveLocked(entries, next);
}

// All flags go into one Append and so into one write: they are recorded together or not at all. If
// a key comes twice in `flags`, the later one wins.
std::string SyncJournal::RecordFlags(int feedId,
                                     const std::vector<std::pair<std::string, bool>>& flags) {
  if (feedId <= 0) return std::string();
  std::vector<JournalEntry> added;
  added.reserve(flags.size());
  for (const auto& [key, read] : flags) {
    JournalEntry entry;
    entry.kind = JournalEntry::kFlag;
    entry.feedId = feedId;
    entry.key = key;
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

std::string SyncJournal::RecordSubscribe(const std::string& url, int categoryId) {
  if (url.empty()) return std::string();
  JournalEntry entry;
  entry.kind = JournalEntry::kSubscribe;
  entry.url = url;
  entry.categoryId = categoryId;
  return Append({entry});
}

std::string SyncJournal::ForgetSubscribe(const std::string& url) {
  // Without a journal file no subscription can be waiting, and the folder to lock may not exist
  // either.
  if (!FileExists(path_)) return std::string();
  FolderLock lock(DirectoryOf(path_));
  std::vector<JournalEntry> entries;
  long long next = 1;
  std::string error = LoadLocked(entries, next);
  if (!error.empty()) return error;
  const size_t before = entries.size();
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&url](const JournalEntry& e) {
                                 return e.kind == JournalEntry::kSubscribe && e.url == url;
                               }),
                entries.end());
  if (entries.size() == before) return std::string();
  return SaveLocked(entries, next);
}

// The lock is held for the reading only. Changes recorded after it get higher numbers than any in
// this snapshot.
std::string SyncJournal::Load(std::vector<JournalEntry>& entries) const {
  FolderLock lock(DirectoryOf(path_));
  long long next = 1;
  return LoadLocked(entries, next);
}

// Goes by number, not by position or count, because the journal may have changed since Load. If a
// sync read 4 and 5, and 5 was meanwhile replaced by 6, RemoveThrough(5) removes 4 and keeps 6.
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

std::string RecordSyncedReadFlags(const ChannelEntry& channel,
                                  const std::vector<std::pair<std::string, bool>>& flags) {
  if (channel.nSyncFeedId <= 0) return std::string();
  return SyncJournal(SyncJournal::DefaultPath()).RecordFlags(channel.nSyncFeedId, flags);
}

// The largest id is taken at the moment of marking, from the feed's stored article list, so that
// articles the server gets later lie above it.
std::string RecordSyncedChannelRead(const ChannelEntry& channel) {
  if (channel.nSyncFeedId <= 0) return std::string();
  FeedArticles feed;
  LoadFeedArticles(channel.nSyncFeedId, feed);
  return SyncJournal(SyncJournal::DefaultPath()).RecordFeedRead(channel.nSyncFeedId, feed.MaxId());
}

std::string RecordSyncedUnsubscribe(const ChannelEntry& channel) {
  SyncJournal journal(SyncJournal::DefaultPath());
  // Id 0 means the server has given this channel no feed yet. A waiting subscription is found by
  // its address, so strLink must equal the url it was recorded with; for a channel with none
  // waiting nothing changes.
  if (channel.nSyncFeedId == 0) return journal.ForgetSubscribe(channel.strLink);
  if (channel.nSyncFeedId < 0) return std::string();  // the server has it no more
  return journal.RecordUnsubscribe(channel.nSyncFeedId);
}

std::string RecordSyncedSubscribe(const std::string& url, int categoryId) {
  return SyncJournal(SyncJournal::DefaultPath()).RecordSubscribe(url, categoryId);
}
