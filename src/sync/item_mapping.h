#pragma once

// Server articles as the reader's items: the server's guid of the article (the item's identity,
// so articles sharing a link stay apart), the title, the link, the content as the description,
// the author, the comments' address, and the update time as an RFC 822 date in UTC; the read
// flag as the server has it. Texts become code page. Pure.

#include <string>
#include <vector>

#include "store/rss_doc.h"
#include "sync/sync_service.h"

// An article without a link gets one that names it on its server, so it stays an item of its
// own: the server's folder followed by "#article-<id>".
RssItem ArticleToItem(const RemoteArticle& article, const std::string& serverUrl);
// The item's key (ItemKey, store/item_identity.h) as ArticleToItem gives the item.
std::string ArticleKey(const RemoteArticle& article, const std::string& serverUrl);

// "Tue, 22 Dec 2026 10:00:00 GMT".
std::string FormatRfc822Utc(long long secondsSince1970);

// The fresh document of a channel: `articles` newest first, at most `maxItems` of them.
CRssDoc ArticlesToDocument(const std::string& channelUrl, const std::string& feedTitle,
                           std::vector<const RemoteArticle*> articles, int maxItems,
                           const std::string& serverUrl);
