/*
 * Keeps a feed's index of server articles in a JSON file and answers small queries on it in
 * memory. Loading accepts both the current format and the older one, turning the older links into
 * keys; saving writes the current format, so an older file is converted the next time its index is
 * saved.
 */
#include "article_index.h"

#include <algorithm>

#include <unistd.h>

#include "platform/code_page.h"
#include "store/item_identity.h"
#include "sync/json_file.h"

namespace {

constexpr const char* kFormat = "Gleanpost sync articles 2";
constexpr const char* kLinkFormat = "Gleanpost sync articles 1";  // items named by their link

}  // namespace

long long FeedArticles::MaxId() const {
  long long max = 0;
  for (const IndexedArticle& a : articles)
    max = std::max(max, a.id);
  return max;
}

int FeedArticles::UnreadCount() const {
  return static_cast<int>(std::count_if(articles.begin(), articles.end(),
                                        [](const IndexedArticle& a) { return a.unread; }));
}

// The pointer leads into `articles` and holds only until that vector grows or loses items.
IndexedArticle* FeedArticles::Find(long long id) {
  for (IndexedArticle& a : articles) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

std::string FeedArticlesPath(int feedId) {
  return SyncDir() + "feeds/" + std::to_string(feedId) + ".json";
}

std::string LoadFeedArticles(int feedId, FeedArticles& feed) {
  feed = FeedArticles();
  nlohmann::json doc;
  bool byLink = false;
  std::string error = ReadJsonFile(FeedArticlesPath(feedId), kFormat, doc);
  if (!error.empty()) {
    // Any failure under the current format leads to a second try under the older one. If that
    // fails too, the first error is the one reported.
    byLink = ReadJsonFile(FeedArticlesPath(feedId), kLinkFormat, doc).empty();
    if (byLink) error.clear();
  }
  if (!error.empty() || doc.is_null()) return error;
  // Indexing a non-const JSON object adds null for a missing name, so an absent field fails the
  // type checks below and gets its default.
  const nlohmann::json& extra = doc["extra"];
  feed.extraUnread = extra.is_number_integer() ? std::max(0, extra.get<int>()) : 0;
  const nlohmann::json& rows = doc["articles"];
  if (!rows.is_array()) return std::string();
  for (const nlohmann::json& row : rows) {
    // A malformed row is skipped alone; the other rows still load.
    if (!row.is_array() || row.size() < 3 || !row[0].is_number_integer() || !row[1].is_string())
      continue;
    IndexedArticle a;
    a.id = row[0].get<long long>();
    a.key = Utf8ToAnsi(row[1].get<std::string>(), true);
    if (byLink) a.key = LinkKey(a.key);
    // A flag that is not a number counts as unread.
    a.unread = row[2].is_number() ? row[2].get<int>() != 0 : true;
    feed.articles.push_back(std::move(a));
  }
  return std::string();
}

std::string SaveFeedArticles(int feedId, const FeedArticles& feed) {
  nlohmann::json rows = nlohmann::json::array();
  for (const IndexedArticle& a : feed.articles)
    rows.push_back({a.id, AnsiToUtf8(a.key), a.unread ? 1 : 0});
  return WriteJsonFile(FeedArticlesPath(feedId), kFormat,
                       {{"extra", feed.extraUnread}, {"articles", std::move(rows)}});
}

void RemoveFeedArticles(int feedId) { unlink(FeedArticlesPath(feedId).c_str()); }
