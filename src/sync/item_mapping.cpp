/*
 * Turns articles fetched from the server into the reader's items and gathers them into a channel's
 * document. ArticleToItem and ArticleKey build guid and link the same way, so a key worked out
 * from the article alone matches the item's; a change to one must be made to the other.
 * ArticlesToDocument sorts and cuts the list before converting it.
 */
#include "item_mapping.h"

#include <algorithm>
#include <ctime>

#include "platform/code_page.h"
#include "platform/text.h"
#include "store/item_identity.h"

std::string FormatRfc822Utc(long long secondsSince1970) {
  // Fixed English names, indexed by tm_wday (0 is Sunday) and tm_mon (0 is January), keep the date
  // free of the locale: 0 seconds gives "Thu, 01 Jan 1970 00:00:00 GMT".
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t when = static_cast<std::time_t>(secondsSince1970);
  std::tm tm{};
  gmtime_r(&when, &tm);
  return Format("%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

namespace {

std::string ArticleLink(const RemoteArticle& article, const std::string& serverUrl) {
  std::string link = Trim(article.link);
  if (link.empty()) link = serverUrl + "#article-" + std::to_string(article.id);
  return Utf8ToCodePage(link);
}

}  // namespace

std::string ArticleKey(const RemoteArticle& article, const std::string& serverUrl) {
  RssItem item;
  item.m_strGuid = Utf8ToCodePage(Trim(article.guid));
  item.m_strLink = ArticleLink(article, serverUrl);
  return ItemKey(item);
}

RssItem ArticleToItem(const RemoteArticle& article, const std::string& serverUrl) {
  RssItem item;
  item.m_strGuid = Utf8ToCodePage(Trim(article.guid));
  item.m_strTitle = Utf8ToCodePage(Trim(article.title));
  item.m_strLink = ArticleLink(article, serverUrl);
  item.m_strDescription = Utf8ToCodePage(article.content);
  item.m_strAuthor = Utf8ToCodePage(article.author);
  item.m_strComments = Utf8ToCodePage(article.comments);
  // Without an update time the date stays unset rather than reading 1970.
  if (article.updated > 0) item.m_strPubDate = FormatRfc822Utc(article.updated);
  item.m_bRead = article.unread ? 0 : 1;
  // Hashes the converted link, so it has to follow the assignment of m_strLink.
  item.m_nLinkHash = LinkHash(item.m_strLink);
  return item;
}

CRssDoc ArticlesToDocument(const std::string& channelUrl, const std::string& feedTitle,
                           std::vector<const RemoteArticle*> articles, int maxItems,
                           const std::string& serverUrl) {
  std::sort(articles.begin(), articles.end(), [](const RemoteArticle* a, const RemoteArticle* b) {
    // Equal times fall back to the higher id, since std::sort does not keep the order of equals.
    if (a->updated != b->updated) return a->updated > b->updated;
    return a->id > b->id;
  });
  // A negative limit keeps every article, 0 keeps none.
  if (maxItems >= 0 && articles.size() > static_cast<size_t>(maxItems))
    articles.resize(static_cast<size_t>(maxItems));
  CRssDoc doc;
  doc.m_strUrl = channelUrl;
  doc.m_info.m_strTitle = Utf8ToCodePage(feedTitle);
  doc.m_info.m_strLink = channelUrl;
  for (const RemoteArticle* article : articles)
    doc.AddItem(ArticleToItem(*article, serverUrl));
  return doc;
}
