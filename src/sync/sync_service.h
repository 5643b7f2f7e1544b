#pragma once

// A sync service: the server side of a sync account, as the sync engine sees it. Tiny Tiny RSS
// is the one there is (ttrss_service.h); a Google Reader API service (FreshRSS, Miniflux) is
// another implementation of this interface. Texts of the remote types are UTF-8 as the server
// sent them; error texts are for the user, in the code page, empty on success. A call that
// fails changes nothing on this side.

#include <string>
#include <vector>

struct RemoteCategory {
  int id = 0;  // > 0
  std::string title;
};

struct RemoteFeed {
  int id = 0;  // > 0
  std::string title;
  std::string url;
  int categoryId = 0;  // 0: in no category
  int unread = 0;      // the server's count of the feed's unread articles
};

struct RemoteTree {
  std::vector<RemoteCategory> categories;
  std::vector<RemoteFeed> feeds;
  const RemoteFeed* FindFeed(int id) const;
  const RemoteCategory* FindCategory(int id) const;
};

struct RemoteArticle {
  long long id = 0;  // > 0, grows with each article the server stores
  int feedId = 0;
  std::string guid;  // the server's own identity of the article, stable when it stores it again
  std::string title;
  std::string link;
  std::string content;  // HTML
  std::string author;
  std::string comments;   // the address of its comments
  long long updated = 0;  // seconds since 1970, UTC
  bool unread = true;
};

// An article id with the feed it belongs to.
struct RemoteArticleRef {
  long long id = 0;
  int feedId = 0;
};

// The user name and password (UTF-8) of a feed behind HTTP authentication.
struct FeedLogin {
  std::string user;
  std::string password;
};

struct ServerInfo {
  std::string version;
  int apiLevel = 0;
};

class SyncService {
 public:
  virtual ~SyncService() = default;

  // Logs in (again). Every other call logs in first when it has no session, and once more when
  // the server says the session has expired.
  virtual std::string Login() = 0;
  virtual std::string GetServerInfo(ServerInfo& info) = 0;
  virtual std::string GetTree(RemoteTree& tree) = 0;
  // Every article whose id is above `sinceId`, with its content: of one feed, or of all feeds
  // with `feedId` 0.
  virtual std::string GetArticlesSince(int feedId, long long sinceId,
                                       std::vector<RemoteArticle>& articles) = 0;
  // The unread articles of one feed, or of all feeds with `feedId` 0.
  virtual std::string GetUnreadArticles(int feedId, std::vector<RemoteArticleRef>& articles) = 0;
  // Articles the server has seen read within about the last day, the latest read first, down to
  // (without) `knownTopId`, the latest of the last sync's (0: all of them).
  virtual std::string GetRecentlyRead(long long knownTopId,
                                      std::vector<RemoteArticleRef>& articles) = 0;
  // Whether `feedId` has an article above `articleId`.
  virtual std::string HasArticlesAfter(int feedId, long long articleId, bool& has) = 0;
  virtual std::string SetRead(const std::vector<long long>& articleIds, bool read) = 0;
  // Every article of the feed read.
  virtual std::string MarkFeedRead(int feedId) = 0;
  // Subscribes the server to `url` in `categoryId` (0: none); `feedId` is the feed's id there.
  // A feed behind HTTP authentication goes with its `login` (empty: none), which the server's
  // own fetcher needs. A server that answered but would not subscribe (no feed at that
  // address, say) sets `refusal` to why, and the call succeeds.
  virtual std::string Subscribe(const std::string& url, int categoryId, const FeedLogin& login,
                                int& feedId, std::string& refusal) = 0;
  // Success also when the server has no such feed any more.
  virtual std::string Unsubscribe(int feedId) = 0;

  // How many requests this service has sent, for reports and benchmarks.
  virtual int RequestCount() const = 0;
};
