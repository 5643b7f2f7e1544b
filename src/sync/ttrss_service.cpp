/*
 * Carries out the sync operations as JSON requests to the server. A public method builds a request
 * and hands it to Call, which sees to the session and uses Send to post it; the matching reader
 * then turns the content into rows. Article lists go through Headlines, which repeats Call page by
 * page. The session id is shared state: Login sets it, Send attaches it, and an empty one makes
 * the next Call log in first. Errors are returned as text, empty meaning success.
 */
#include "ttrss_service.h"

#include <utility>

#include "sync/curl_api_transport.h"
#include "sync/sync_texts.h"
#include "sync/ttrss_answer.h"

using nlohmann::json;

namespace {

// Far more than any server holds in a sync: a server that pages for ever is refused.
constexpr int kMaxPages = 5000;

}  // namespace

TtRssService::TtRssService(std::unique_ptr<ApiTransport> transport, SyncAccount account,
                           SyncSecrets secrets)
    : transport_(std::move(transport)),
      account_(std::move(account)),
      secrets_(std::move(secrets)) {}

// "api/" is appended as it stands, so the account's server URL has to end in a slash already.
std::unique_ptr<TtRssService> TtRssService::Open(const SyncAccount& account,
                                                 const SyncSecrets& secrets,
                                                 std::shared_ptr<const std::atomic<bool>> cancel) {
  return std::make_unique<TtRssService>(
      std::make_unique<CurlApiTransport>(account.serverUrl + "api/", account, secrets,
                                         std::move(cancel)),
      account, secrets);
}

// Takes the request by value and puts the session id on that copy, so Call can send the same
// request again after a new login and have the new id attached. When the transport fails,
// `apiError` is left as it was.
std::string TtRssService::Send(json request, json& content, std::string& apiError) {
  if (!sessionId_.empty() && request.value("op", "") != "login") request["sid"] = sessionId_;
  std::string answer;
  // Counted before the outcome is known, so failed posts, logins and repeats all add to
  // RequestCount().
  ++requests_;
  std::string error = transport_->Post(request.dump(), answer);
  if (!error.empty()) return error;
  return ReadEnvelope(answer, content, apiError);
}

std::string TtRssService::Login() {
  // Cleared first, so that a login that is refused or does not get through leaves no old id behind
  // and the next Call tries again.
  sessionId_.clear();
  json content;
  std::string apiError;
  std::string error =
      Send({{"op", "login"}, {"user", account_.user}, {"password", secrets_.password}}, content,
           apiError);
  if (!error.empty()) return error;
  if (!apiError.empty()) return ApiErrorText(apiError);
  return ReadSessionId(content, sessionId_);
}

// One call can cost up to four posts: login, request, second login, repeated request. A tolerated
// API error returns success, but `content` then holds the error object, so a caller that passes
// `tolerated` must not read it as a result.
std::string TtRssService::Call(json request, json& content, const char* tolerated) {
  if (sessionId_.empty()) {
    std::string error = Login();
    if (!error.empty()) return error;
  }
  std::string apiError;
  std::string error = Send(request, content, apiError);
  if (error.empty() && apiError == "NOT_LOGGED_IN") {
    error = Login();
    if (!error.empty()) return error;
    error = Send(request, content, apiError);
  }
  // Must come before the apiError test: if the repeated post failed in transport, apiError still
  // says NOT_LOGGED_IN from the first attempt.
  if (!error.empty()) return error;
  if (!apiError.empty() && (!tolerated || apiError != tolerated)) {
    // The fresh session was refused too; dropping it makes the next Call start with a login.
    if (apiError == "NOT_LOGGED_IN") sessionId_.clear();
    return ApiErrorText(apiError);
  }
  return std::string();
}

std::string TtRssService::GetServerInfo(ServerInfo& info) {
  json content;
  std::string error = Call({{"op", "getVersion"}}, content);
  if (error.empty()) error = ReadServerVersion(content, info.version);
  if (error.empty()) error = Call({{"op", "getApiLevel"}}, content);
  if (error.empty()) error = ReadApiLevel(content, info.apiLevel);
  return error;
}

// All or nothing: an error in either half empties the tree, so a caller never sees categories
// without their feeds.
std::string TtRssService::GetTree(RemoteTree& tree) {
  tree = RemoteTree();
  json content;
  std::string error = Call({{"op", "getCategories"}, {"include_empty", true}}, content);
  if (error.empty()) error = ReadCategories(content, tree.categories);
  // -3: every real feed, whatever its category.
  if (error.empty()) error = Call({{"op", "getFeeds"}, {"cat_id", -3}}, content);
  if (error.empty()) error = ReadFeeds(content, tree.feeds);
  if (!error.empty()) tree = RemoteTree();
  return error;
}

// Asks for rows 0, 200, 400 and so on, adding each page to `rows`, until a page brings fewer than
// 200. Exactly 400 rows therefore take three requests, the last one empty. `read` must append and
// must not drop rows, or a full page would pass for the last. After an error `rows` keeps the
// earlier pages, which the callers clear.
template <typename Row, typename Reader>
std::string TtRssService::Headlines(json request, std::vector<Row>& rows, Reader read,
                                    bool (*done)(std::vector<Row>&, long long), long long stopAt) {
  request["op"] = "getHeadlines";
  request["limit"] = kPageSize;
  for (int page = 0; page < kMaxPages; ++page) {
    request["skip"] = page * kPageSize;
    json content;
    std::string error = Call(request, content);
    if (!error.empty()) return error;
    const size_t before = rows.size();
    error = read(content, rows);
    if (!error.empty()) return error;
    if (rows.size() - before < static_cast<size_t>(kPageSize)) return std::string();
    // Asked after full pages only; a short page has already returned above.
    if (done && done(rows, stopAt)) return std::string();
  }
  // Reached after 5000 full pages, a million rows.
  return sync_texts::TooManyPages();
}

std::string TtRssService::GetArticlesSince(int feedId, long long sinceId,
                                           std::vector<RemoteArticle>& articles) {
  articles.clear();
  // -4: "all articles", every feed at once.
  std::string error = Headlines({{"feed_id", feedId == 0 ? -4 : feedId},
                                 {"view_mode", "all_articles"},
                                 {"since_id", sinceId},
                                 {"show_content", true},
                                 {"include_attachments", false}},
                                articles, ReadArticles);
  // Pages read before the failure are dropped, so a partial list is not taken for a complete one.
  if (!error.empty()) articles.clear();
  return error;
}

// A feedId of 0 stands for all feeds, as in GetArticlesSince. Without content the rows stay small,
// and ReadArticleRefs takes just their ids.
std::string TtRssService::GetUnreadArticles(int feedId, std::vector<RemoteArticleRef>& articles) {
  articles.clear();
  std::string error = Headlines(
      {{"feed_id", feedId == 0 ? -4 : feedId}, {"view_mode", "unread"}, {"show_content", false}},
      articles, ReadArticleRefs);
  if (!error.empty()) articles.clear();
  return error;
}

namespace {

// Cuts the list at the article the last sync saw on top: below it lies what it saw already.
bool CutAtKnownTop(std::vector<RemoteArticleRef>& refs, long long knownTopId) {
  // Zero or less means no article is known from before; nothing is cut and paging runs to its end.
  if (knownTopId <= 0) return false;
  for (size_t i = 0; i < refs.size(); ++i) {
    if (refs[i].id == knownTopId) {
      // The known article goes as well: with 9, 7, 5, 3 and a known top of 5, the list becomes 9,
      // 7.
      refs.resize(i);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string TtRssService::GetRecentlyRead(long long knownTopId,
                                          std::vector<RemoteArticleRef>& articles) {
  articles.clear();
  // -6: "recently read", the articles read within the last day, the latest read first.
  std::string error =
      Headlines({{"feed_id", -6}, {"view_mode", "all_articles"}, {"show_content", false}}, articles,
                ReadArticleRefs, CutAtKnownTop, knownTopId);
  // Needed when the known article lies on a short last page, where Headlines returns without
  // asking CutAtKnownTop. If the list was cut already, the id is gone and this changes nothing.
  if (error.empty()) CutAtKnownTop(articles, knownTopId);
  if (!error.empty()) articles.clear();
  return error;
}

// One row is enough for the answer, so this asks for a single one and does without Headlines. Here
// feedId is sent as given; 0 is not turned into -4.
std::string TtRssService::HasArticlesAfter(int feedId, long long articleId, bool& has) {
  has = false;
  json content;
  std::string error = Call({{"op", "getHeadlines"},
                            {"feed_id", feedId},
                            {"since_id", articleId},
                            {"limit", 1},
                            {"view_mode", "all_articles"},
                            {"show_content", false}},
                           content);
  std::vector<RemoteArticleRef> refs;
  if (error.empty()) error = ReadArticleRefs(content, refs);
  has = !refs.empty();
  return error;
}

std::string TtRssService::SetRead(const std::vector<long long>& articleIds, bool read) {
  // Sends the ids in batches: 1200 of them go as 500, 500 and 200. An empty list sends nothing and
  // succeeds.
  for (size_t start = 0; start < articleIds.size(); start += kIdsPerUpdate) {
    std::string ids;
    for (size_t i = start; i < articleIds.size() && i < start + kIdsPerUpdate; ++i) {
      if (!ids.empty()) ids += ',';
      ids += std::to_string(articleIds[i]);
    }
    json content;
    // field 2 is "unread"; mode 0 sets it false, 1 true (never 2, which toggles: a request
    // sent twice would flip the flag back).
    std::string error =
        Call({{"op", "updateArticle"}, {"article_ids", ids}, {"mode", read ? 0 : 1}, {"field", 2}},
             content);
    // Stops at the first failing batch; the batches before it have already been accepted by the
    // server.
    if (!error.empty()) return error;
  }
  return std::string();
}

std::string TtRssService::MarkFeedRead(int feedId) {
  json content;
  return Call({{"op", "catchupFeed"}, {"feed_id", feedId}, {"is_cat", false}, {"mode", "all"}},
              content);
}

// Three outcomes: a returned text means the request failed, an empty return with `refusal` set
// means the server declined, and an empty return without it leaves the feed's id in feedId.
std::string TtRssService::Subscribe(const std::string& url, int categoryId, const FeedLogin& login,
                                    int& feedId, std::string& refusal) {
  feedId = 0;
  refusal.clear();
  json content;
  json request = {{"op", "subscribeToFeed"}, {"feed_url", url}, {"category_id", categoryId}};
  // The feed's own login is sent only when it has a user name; a password alone is left out.
  if (!login.user.empty()) {
    request["login"] = login.user;
    request["password"] = login.password;
  }
  std::string error = Call(std::move(request), content);
  if (error.empty()) error = ReadSubscribed(content, feedId, refusal);
  return error;
}

// `content` is not looked at, so the error object left by the tolerated FEED_NOT_FOUND does no
// harm.
std::string TtRssService::Unsubscribe(int feedId) {
  json content;
  // A feed the server no longer has is as good as unsubscribed.
  return Call({{"op", "unsubscribeFeed"}, {"feed_id", feedId}}, content, "FEED_NOT_FOUND");
}
