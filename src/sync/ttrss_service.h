#pragma once

// Tiny Tiny RSS as a sync service, over its JSON API (API level 15 and later): login, getVersion
// and getApiLevel, getCategories and getFeeds, getHeadlines paged 200 at a time, updateArticle,
// catchupFeed, subscribeToFeed, unsubscribeFeed. The session id lives in this object only (it
// is a bearer of the login): never written anywhere. An expired session logs in again once,
// then the call fails.

#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "sync/api_transport.h"
#include "sync/sync_account.h"
#include "sync/sync_service.h"

class TtRssService : public SyncService {
 public:
  TtRssService(std::unique_ptr<ApiTransport> transport, SyncAccount account, SyncSecrets secrets);
  // Over libcurl, to the account's "api/"; `cancel` as CurlApiTransport takes it.
  static std::unique_ptr<TtRssService> Open(
      const SyncAccount& account, const SyncSecrets& secrets,
      std::shared_ptr<const std::atomic<bool>> cancel = nullptr);

  std::string Login() override;
  std::string GetServerInfo(ServerInfo& info) override;
  std::string GetTree(RemoteTree& tree) override;
  std::string GetArticlesSince(int feedId, long long sinceId,
                               std::vector<RemoteArticle>& articles) override;
  std::string GetUnreadArticles(int feedId, std::vector<RemoteArticleRef>& articles) override;
  std::string GetRecentlyRead(long long knownTopId,
                              std::vector<RemoteArticleRef>& articles) override;
  std::string HasArticlesAfter(int feedId, long long articleId, bool& has) override;
  std::string SetRead(const std::vector<long long>& articleIds, bool read) override;
  std::string MarkFeedRead(int feedId) override;
  std::string Subscribe(const std::string& url, int categoryId, const FeedLogin& login, int& feedId,
                        std::string& refusal) override;
  std::string Unsubscribe(int feedId) override;
  int RequestCount() const override { return requests_; }

  // The largest page getHeadlines gives.
  static constexpr int kPageSize = 200;
  // At most this many ids per updateArticle.
  static constexpr size_t kIdsPerUpdate = 500;

 private:
  // One request; `apiError` set when the server answered with an error.
  std::string Send(nlohmann::json request, nlohmann::json& content, std::string& apiError);
  // One request within the session (logging in first, and once more when it expired); an API
  // error other than `tolerated` is turned into its message.
  std::string Call(nlohmann::json request, nlohmann::json& content,
                   const char* tolerated = nullptr);
  // getHeadlines page after page until a short one, or one `done` says ends the list.
  template <typename Row, typename Reader>
  std::string Headlines(nlohmann::json request, std::vector<Row>& rows, Reader read,
                        bool (*done)(std::vector<Row>&, long long) = nullptr, long long stopAt = 0);

  std::unique_ptr<ApiTransport> transport_;
  SyncAccount account_;
  SyncSecrets secrets_;
  std::string sessionId_;
  int requests_ = 0;
};
