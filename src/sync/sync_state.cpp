#include "sync_state.h"

#include <cstdlib>

#include <dirent.h>
#include <unistd.h>

#include "sync/json_file.h"
#include "sync/sync_journal.h"

namespace {

constexpr const char* kFormat = "Gleanpost sync state 1";

int IntOr(const nlohmann::json& value, int fallback) {
  return value.is_number_integer() ? value.get<int>() : fallback;
}

}  // namespace

std::string SyncState::Path() { return SyncDir() + "state.json"; }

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
      feed.categoryId = IntOr(row.value("cat", nlohmann::json()), 0);
      if (feed.id > 0) state.tree.feeds.push_back(std::move(feed));
    }
  }
}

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

int ForgetSyncAccount(ChannelTree& tree) {
  int changed = 0;
  for (ChannelEntry& entry : tree.entries) {
    if (entry.nSyncFeedId == 0) continue;
    entry.nSyncFeedId = 0;
    ++changed;
  }
  const std::string feeds = SyncDir() + "feeds/";
  if (DIR* dir = opendir(feeds.c_str())) {
    while (const dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.') unlink((feeds + e->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(feeds.c_str());
  unlink(SyncState::Path().c_str());
  unlink(SyncJournal::DefaultPath().c_str());
  rmdir(SyncDir().c_str());
  return changed;
}
