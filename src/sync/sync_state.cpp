/*
 * Keeps what one sync must know of the last one in a JSON file tied to one account, and undoes the
 * syncing of channels when the account is given up. Load starts from an empty state and fills in
 * what the file holds for that account; Save writes the state whole. ForgetSyncAccount turns
 * synced entries into local ones, cleans their data files, then deletes the state, the journal and
 * the feed files. It changes the channel entries in memory only.
 */
#include "sync_state.h"

#include <cstdlib>

#include <dirent.h>
#include <unistd.h>

#include "platform/paths.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "sync/json_file.h"
#include "sync/sync_journal.h"

namespace {

// The items of a synced channel are the server's articles, named by the server's guids; as a
// channel of this reader only, its items are named as the feed names them, so that its next
// update from the feed's address finds them by their links instead of taking each one anew.
void DropServerIdentities(const std::string& url) {
  const std::string path = DataFilePath(url);
  // Held from the reading to the writing, so that no other holder of the lock can change the file
  // in between and have its change overwritten.
  DataFileLock lock(path);
  if (!FileExists(path)) return;
  CRssDoc doc;
  if (!doc.ReadDataFile(path).empty() || doc.m_strUrl != url) return;  // never written over
  bool changed = false;
  for (RssItem& item : doc.m_items) {
    // Looked at before the guid is cleared; a file whose items have no guids is not written again.
    changed = changed || !item.m_strGuid.empty();
    item.m_strGuid.clear();
  }
  if (changed) doc.WriteDataFile(path);
}

constexpr const char* kFormat = "Gleanpost sync state 1";

int IntOr(const nlohmann::json& value, int fallback) {
  return value.is_number_integer() ? value.get<int>() : fallback;
}

}  // namespace

std::string SyncState::Path() { return SyncDir() + "state.json"; }

// Reports no error: a file that can't be read, or one of another account, leaves the empty state,
// with sinceId 0 and no tree.
void SyncState::Load(const std::string& account, SyncState& state) {
  state = SyncState();
  state.account = account;
  nlohmann::json doc;
  if (!ReadJsonFile(Path(), kFormat, doc).empty()) return;
  if (doc.is_null() || doc.value("account", "") != account) return;
  const nlohmann::json& since = doc["sinceId"];
  state.sinceId = since.is_number_integer() ? since.get<long long>() : 0;
  const nlohmann::json& top = doc["recentTop"];
  state.recentTop = top.is_number_integer() ? top.get<long long>() : 0;
  const nlohmann::json& last = doc["lastSync"];
  state.lastSync = last.is_number_integer() ? static_cast<std::time_t>(last.get<long long>()) : 0;
  if (doc["categories"].is_object()) {
    for (const auto& [id, title] : doc["categories"].items()) {
      RemoteCategory category;
      // The ids are object keys and so text; one that is no number becomes 0 and is dropped below.
      category.id = std::atoi(id.c_str());
      category.title = title.is_string() ? title.get<std::string>() : std::string();
      if (category.id > 0) state.tree.categories.push_back(std::move(category));
    }
  }
  if (doc["feeds"].is_object()) {
    for (const auto& [id, row] : doc["feeds"].items()) {
      if (!row.is_object()) continue;
      RemoteFeed feed;
      feed.id = std::atoi(id.c_str());
      feed.title = row.value("title", "");
      feed.url = row.value("url", "");
      // Fetched as raw JSON so that a value of another type falls back to 0; asking value() for an
      // int would throw on it.
      feed.categoryId = IntOr(row.value("cat", nlohmann::json()), 0);
      if (feed.id > 0) state.tree.feeds.push_back(std::move(feed));
    }
  }
}

// Ids become the object keys, as in "12": {"title": ...}. Unread counts are not stored, so feeds
// read back have 0.
std::string SyncState::Save() const {
  nlohmann::json categories = nlohmann::json::object();
  for (const RemoteCategory& c : tree.categories)
    categories[std::to_string(c.id)] = c.title;
  nlohmann::json feeds = nlohmann::json::object();
  for (const RemoteFeed& f : tree.feeds)
    feeds[std::to_string(f.id)] = {{"title", f.title}, {"url", f.url}, {"cat", f.categoryId}};
  return WriteJsonFile(Path(), kFormat,
                       {{"account", account},
                        {"sinceId", sinceId},
                        {"lastSync", static_cast<long long>(lastSync)},
                        {"recentTop", recentTop},
                        {"categories", std::move(categories)},
                        {"feeds", std::move(feeds)}});
}

int ForgetSyncAccount(ChannelTree& tree) { return ForgetSyncAccount(tree.entries); }

// Returns how many entries lost their feed id, deleted ones included. Channels with id 0 are
// passed over, but a subscription of theirs still waiting goes with the journal below.
int ForgetSyncAccount(ChannelEntries& entries) {
  int changed = 0;
  for (ChannelEntry& entry : entries) {
    if (entry.nSyncFeedId == 0) continue;
    entry.nSyncFeedId = 0;
    if (entry.nGone == kGoneFromSyncServer) entry.nGone = kChannelLive;  // a local channel now
    ++changed;
    // Entries marked deleted keep their data file as it is.
    if (entry.bDeleted == 0) DropServerIdentities(entry.strLink);
  }
  const std::string feeds = SyncDir() + "feeds/";
  if (DIR* dir = opendir(feeds.c_str())) {
    while (const dirent* e = readdir(dir)) {
      // Skips "." and "..", and with them every other name that starts with a dot.
      if (e->d_name[0] != '.') unlink((feeds + e->d_name).c_str());
    }
    closedir(dir);
  }
  // rmdir removes only an empty folder, so the files must go first; if anything else lies in it,
  // the folder stays. The same holds for the sync folder below.
  rmdir(feeds.c_str());
  unlink(SyncState::Path().c_str());
  unlink(SyncJournal::DefaultPath().c_str());
  rmdir(SyncDir().c_str());
  return changed;
}
