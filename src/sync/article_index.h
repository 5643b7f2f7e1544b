#pragma once

// Which server article each item of a synced channel is, and what the server knew of its read
// flag at the end of the last sync. The data file has no slot for a server id, so the ids live
// beside it, one file per feed in "Sync/feeds/<feed id>.json":
//
//   {"format": "Gleanpost sync articles 2", "extra": 3,
//    "articles": [[<article id>, "<item key>", <1 unread | 0 read>], ...]}
//
// An item is named by its key (ItemKey, store/item_identity.h): the article's guid on the
// server, so two articles sharing a link stay two items. "articles" holds the articles whose
// item the data file keeps (several ids may name one item, an article the server stored again:
// marking that item marks them all); "extra" counts the feed's unread articles on the server
// that the data file does not keep (beyond the channel's item limit), so the server's unread
// count can be checked without asking for every id. Files of format 1 named items by their
// link, which is the key of an item without a guid, and are read so.

#include <string>
#include <vector>

struct IndexedArticle {
  long long id = 0;
  std::string key;  // the item's key (code page)
  bool unread = true;
};

struct FeedArticles {
  std::vector<IndexedArticle> articles;
  int extraUnread = 0;

  long long MaxId() const;
  int UnreadCount() const;  // of `articles`
  // The server's unread count this index expects.
  int ExpectedServerUnread() const { return UnreadCount() + extraUnread; }
  IndexedArticle* Find(long long id);
};

std::string FeedArticlesPath(int feedId);
// A missing file gives an empty index and success. Error text (code page).
std::string LoadFeedArticles(int feedId, FeedArticles& feed);
std::string SaveFeedArticles(int feedId, const FeedArticles& feed);
void RemoveFeedArticles(int feedId);
