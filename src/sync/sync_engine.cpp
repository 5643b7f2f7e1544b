#include "sync_engine.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/item_identity.h"
#include "sync/article_index.h"
#include "sync/item_mapping.h"
#include "sync/sync_journal.h"
#include "sync/sync_state.h"
#include "sync/sync_texts.h"

namespace {

// After this long without a sync the server's recent reads may not cover what changed there:
// every feed's unread articles are asked for instead.
constexpr std::time_t kFullCheckAfter = 20 * 3600;

// What one sync has gathered about one feed.
struct FeedWork {
  FeedArticles index;
  bool indexChanged = false;
  std::vector<const RemoteArticle*> fresh;  // articles new to this side
  std::set<long long> readThere;            // held articles the server has seen read lately
  bool haveUnreadList = false;              // `unreadThere` is the server's whole truth
  std::set<long long> unreadThere;
};

class SyncRun {
 public:
  SyncRun(SyncService& service, const ChannelTree& tree, const SyncOptions& options)
      : service_(service), tree_(tree), options_(options), journal_(SyncJournal::DefaultPath()) {}

  SyncOutcome Run() {
    out_.error = Begin();
    if (out_.error.empty()) {
      const int before = service_.RequestCount();
      out_.error = Push();
      out_.sendRequests = service_.RequestCount() - before;
    }
    if (out_.error.empty()) out_.error = Read();
    if (out_.error.empty()) out_.error = Apply();
    out_.requests = service_.RequestCount();
    if (!out_.error.empty()) {
      out_.changes.clear();
      out_.channels.clear();
    }
    return std::move(out_);
  }

 private:
  FeedWork& Feed(int feedId) {
    auto found = feeds_.find(feedId);
    if (found != feeds_.end()) return found->second;
    FeedWork& work = feeds_[feedId];
    // An index that cannot be read is rebuilt: it only spares the server questions.
    LoadFeedArticles(feedId, work.index);
    return work;
  }

  std::string Begin() {
    SyncState::Load(options_.account, state_);
    return service_.Login();
  }

  // The login the channel of `url` keeps for its feed, if any. A password the store cannot give
  // fails the sync (the subscription waits in the journal): without it the server could
  // never fetch the feed.
  std::string LoginOf(const std::string& url, FeedLogin& login) const {
    for (const ChannelEntry& entry : tree_.entries) {
      if (entry.bDeleted != 0 || entry.strLink != url || entry.strUser.empty()) continue;
      login.user = AnsiToUtf8(entry.strUser);
      if (!options_.passwords) return std::string();
      bool found = false;
      return options_.passwords->Password(url, entry.strUser, login.password, found);
    }
    return std::string();
  }

  // 1. The changes made here, in the order they were made.
  std::string Push() {
    std::vector<JournalEntry> entries;
    std::string error = journal_.Load(entries);
    if (!error.empty() || entries.empty()) return error;
    for (const JournalEntry& e : entries)
      pushedSeq_ = std::max(pushedSeq_, e.seq);

    std::map<long long, std::pair<int, bool>> pending;  // article -> feed, read
    auto flush = [&]() -> std::string {
      std::vector<long long> read;
      std::vector<long long> unread;
      for (const auto& [id, what] : pending)
        (what.second ? read : unread).push_back(id);
      std::string failure = service_.SetRead(read, true);
      if (failure.empty()) failure = service_.SetRead(unread, false);
      if (!failure.empty()) return failure;
      for (const auto& [id, what] : pending) {
        FeedWork& work = Feed(what.first);
        if (IndexedArticle* a = work.index.Find(id)) {
          a->unread = !what.second;
          work.indexChanged = true;
        }
      }
      pending.clear();
      return std::string();
    };
    // Each step the server has taken leaves the journal at once: a kill after it must not send
    // it again later, over a change made there meanwhile.
    // The article index learns the same at once, so what it expects of the server stays true.
    long long sentThrough = 0;
    auto sent = [&]() {
      if (sentThrough <= 0) return;
      for (auto& [feedId, work] : feeds_) {
        if (work.indexChanged && SaveFeedArticles(feedId, work.index).empty())
          work.indexChanged = false;
      }
      journal_.RemoveThrough(sentThrough);
    };
    for (const JournalEntry& e : entries) {
      ++out_.sent;
      if (e.kind == JournalEntry::kFlag) {
        sentThrough = e.seq;
        for (const IndexedArticle& a : Feed(e.feedId).index.articles) {
          if (a.key == e.key) pending[a.id] = {e.feedId, e.read};
        }
        continue;
      }
      error = flush();
      if (!error.empty()) return error;
      sent();
      sentThrough = e.seq;
      if (e.kind == JournalEntry::kSubscribe) {
        FeedLogin login;
        error = LoginOf(e.url, login);
        if (!error.empty()) return error;
        int feedId = 0;
        std::string refusal;
        error = service_.Subscribe(AnsiToUtf8(e.url), e.categoryId, login, feedId, refusal);
        if (!error.empty()) return error;
        if (refusal.empty()) {
          subscribedHere_[feedId] = e.url;
        } else {
          out_.notices.push_back(sync_texts::SubscribeRefused(e.url, refusal));
        }
        sent();
        continue;
      }
      if (e.kind == JournalEntry::kUnsubscribe) {
        error = service_.Unsubscribe(e.feedId);
        if (!error.empty()) return error;
        sent();
        continue;
      }
      // Marked read here: the whole feed on the server too, unless it has articles the user
      // has not seen here yet; those stay unread.
      bool newer = false;
      error = service_.HasArticlesAfter(e.feedId, e.upTo, newer);
      if (error.empty() && !newer) error = service_.MarkFeedRead(e.feedId);
      if (!error.empty()) return error;
      if (!newer) {
        FeedWork& work = Feed(e.feedId);
        for (IndexedArticle& a : work.index.articles)
          a.unread = false;
        work.index.extraUnread = 0;
        work.indexChanged = true;
      }
      sent();
    }
    error = flush();
    if (error.empty()) sent();
    return error;
  }

  // 2. What the server holds; nothing is written here.
  std::string Read() {
    std::string error = service_.GetTree(remote_);
    if (!error.empty()) return error;
    error = service_.GetArticlesSince(0, state_.sinceId, articles_);
    if (!error.empty()) return error;
    const bool first = state_.lastSync == 0;
    // A feed this side has not seen (subscribed there since): its older articles too, which
    // the server may have held before under other ids than new ones.
    if (!first) {
      for (const RemoteFeed& feed : remote_.feeds) {
        if (state_.tree.FindFeed(feed.id)) continue;
        std::vector<RemoteArticle> more;
        error = service_.GetArticlesSince(feed.id, 0, more);
        if (!error.empty()) return error;
        articles_.insert(articles_.end(), std::make_move_iterator(more.begin()),
                         std::make_move_iterator(more.end()));
      }
    }
    std::set<long long> seen;
    for (const RemoteArticle& article : articles_) {
      // Archived there (its feed unsubscribed, the article starred): of no channel any more.
      if (article.feedId <= 0) continue;
      if (!remote_.FindFeed(article.feedId))
        return sync_texts::UnknownFeed(article.id, article.feedId);
      if (!seen.insert(article.id).second) continue;  // a page boundary that moved
      FeedWork& work = Feed(article.feedId);
      if (!work.index.Find(article.id)) work.fresh.push_back(&article);
      maxArticleId_ = std::max(maxArticleId_, article.id);
    }
    if (first) {
      // The articles came with their flags; the recently read list is only marked where it
      // stands, so the next sync reads no further down it than this.
      std::vector<RemoteArticleRef> recent;
      error = service_.GetRecentlyRead(0, recent);
      if (!recent.empty()) recentTop_ = recent.front().id;
      return error;
    }

    if (options_.now - state_.lastSync > kFullCheckAfter) {
      std::vector<RemoteArticleRef> unread;
      error = service_.GetUnreadArticles(0, unread);
      if (!error.empty()) return error;
      for (const RemoteFeed& feed : remote_.feeds)
        Feed(feed.id).haveUnreadList = true;
      for (const RemoteArticleRef& ref : unread) {
        if (ref.feedId <= 0) continue;  // archived
        if (!remote_.FindFeed(ref.feedId)) return sync_texts::UnknownFeed(ref.id, ref.feedId);
        Feed(ref.feedId).unreadThere.insert(ref.id);
      }
      return std::string();
    }

    std::vector<RemoteArticleRef> recent;
    error = service_.GetRecentlyRead(state_.recentTop, recent);
    if (!error.empty()) return error;
    if (!recent.empty()) recentTop_ = recent.front().id;
    for (const RemoteArticleRef& ref : recent) {
      if (ref.feedId <= 0) continue;  // archived: no feed any more
      if (!remote_.FindFeed(ref.feedId)) return sync_texts::UnknownFeed(ref.id, ref.feedId);
      FeedWork& work = Feed(ref.feedId);
      const IndexedArticle* a = work.index.Find(ref.id);
      if (a && a->unread) work.readThere.insert(ref.id);
    }
    // A feed whose unread count is not the one expected changed there in a way the recent reads
    // do not tell (an article marked unread, say): its unread articles settle it.
    for (const RemoteFeed& feed : remote_.feeds) {
      FeedWork& work = Feed(feed.id);
      int expected = work.index.ExpectedServerUnread() - static_cast<int>(work.readThere.size());
      for (const RemoteArticle* a : work.fresh)
        expected += a->unread ? 1 : 0;
      if (expected == feed.unread) continue;
      std::vector<RemoteArticleRef> unread;
      error = service_.GetUnreadArticles(feed.id, unread);
      if (!error.empty()) return error;
      work.haveUnreadList = true;
      for (const RemoteArticleRef& ref : unread)
        work.unreadThere.insert(ref.id);
    }
    return std::string();
  }

  // The channel of a feed: its record, or the one the tree steps add.
  bool ChannelOf(int feedId, std::string& url, int& maxItems) const {
    const int entry = FindSyncedEntry(tree_, feedId);
    if (entry >= 0) {
      url = tree_.entries[static_cast<size_t>(entry)].strLink;
      maxItems = tree_.entries[static_cast<size_t>(entry)].nMaxNewsNum;
      return true;
    }
    for (const TreeChange& change : out_.changes) {
      if (change.kind == TreeChange::kAddChannel && change.channel.nSyncFeedId == feedId) {
        url = change.channel.strLink;
        maxItems = change.channel.nMaxNewsNum;
        return true;
      }
      if (change.kind == TreeChange::kLinkChannel && change.channel.nSyncFeedId == feedId) {
        const ChannelEntry& linked = tree_.entries[static_cast<size_t>(change.entry)];
        url = linked.strLink;
        maxItems = linked.nMaxNewsNum;
        return true;
      }
    }
    return false;
  }

  // The keys of the feed's items changed here after the journal was read: they keep their
  // local flags (sent next time).
  std::set<std::string> ChangedSincePush(int feedId) const {
    std::vector<JournalEntry> entries;
    journal_.Load(entries);
    std::set<std::string> keys;
    for (const JournalEntry& e : entries) {
      if (e.seq > pushedSeq_ && e.kind == JournalEntry::kFlag && e.feedId == feedId)
        keys.insert(e.key);
    }
    return keys;
  }

  // One channel's merge, as one exclusive step on its data file.
  std::string MergeFeed(const RemoteFeed& feed, FeedWork& work) {
    std::string url;
    int maxItems = 500;
    if (!ChannelOf(feed.id, url, maxItems)) return std::string();
    const int limit = std::max(0, maxItems);

    // The server's read flag, by item key, wherever it differs from what this side expects.
    std::unordered_map<std::string, bool> readThere;
    for (IndexedArticle& a : work.index.articles) {
      bool unread = a.unread;
      if (work.haveUnreadList) unread = work.unreadThere.count(a.id) > 0;
      if (work.readThere.count(a.id)) unread = false;
      if (unread != a.unread) {
        a.unread = unread;
        work.indexChanged = true;
        readThere[a.key] = !unread;
      }
    }
    const CRssDoc fresh =
        ArticlesToDocument(url, feed.title, work.fresh, limit, options_.serverUrl);
    if (readThere.empty() && fresh.m_items.empty() && !work.indexChanged) return std::string();
    std::unordered_map<std::string, bool> freshRead;
    for (const RssItem& item : fresh.m_items)
      freshRead[ItemKey(item)] = item.m_bRead != 0;
    // The first articles of a channel that has items already (one subscribed here, whose items
    // came from its feed): what the user read in it before the server had it stays read, and
    // the server hears of it at the next sync (those reads were never journalled: the channel
    // had no feed id then).
    const bool firstArticles = work.index.articles.empty();
    std::vector<std::pair<std::string, bool>> keptHere;

    const std::string path = DataFilePath(url);
    DataFileLock lock(path);
    const std::set<std::string> keep = ChangedSincePush(feed.id);
    CRssDoc stored;
    stored.m_strUrl = url;
    stored.m_nMaxItems = limit;
    if (FileExists(path) && !stored.ReadDataFile(path).empty()) {
      stored.Clear();
      stored.m_strUrl = url;
    }
    SyncedChannel channel;
    channel.feedId = feed.id;
    channel.url = url;
    stored.Merge(fresh, channel.newItems);
    // Merge appends the new items; the ones before them were stored already.
    const size_t firstNew =
        stored.m_items.size() - std::min(stored.m_items.size(), channel.newItems.size());
    // Merge keeps a stored item's flag; an item the server also sent new takes the server's.
    for (size_t i = 0; i < stored.m_items.size(); ++i) {
      RssItem& item = stored.m_items[i];
      const std::string key = ItemKey(item);
      if (keep.count(key)) continue;
      const bool wasThere = i < firstNew;
      auto it = readThere.find(key);
      bool read = item.m_bRead != 0;
      if (it != readThere.end()) {
        read = it->second;
      } else {
        auto f = freshRead.find(key);
        if (f == freshRead.end()) continue;
        read = f->second;
      }
      if ((item.m_bRead != 0) == read) continue;
      if (firstArticles && wasThere && item.m_bRead != 0) {
        keptHere.emplace_back(key, true);
        continue;
      }
      item.m_bRead = read ? 1 : 0;
      if (wasThere) ++(read ? out_.markedRead : out_.markedUnread);
    }
    std::string error = journal_.RecordFlags(feed.id, keptHere);
    if (error.empty()) error = stored.Save();
    if (!error.empty()) return error;

    // The index keeps the articles whose items the file keeps.
    const size_t held = std::min(stored.m_items.size(), static_cast<size_t>(limit));
    std::set<std::string> heldKeys;
    for (size_t i = 0; i < held; ++i)
      heldKeys.insert(ItemKey(stored.m_items[i]));
    std::vector<IndexedArticle> articles;
    int droppedUnread = 0;
    auto keepArticle = [&](IndexedArticle a) {
      if (heldKeys.count(a.key)) {
        articles.push_back(std::move(a));
      } else if (a.unread) {
        ++droppedUnread;
      }
    };
    for (IndexedArticle& a : work.index.articles)
      keepArticle(std::move(a));
    for (const RemoteArticle* r : work.fresh)
      keepArticle({r->id, ArticleKey(*r, options_.serverUrl), r->unread});
    std::set<long long> heldIds;
    for (const IndexedArticle& a : articles)
      heldIds.insert(a.id);
    if (work.haveUnreadList) {
      work.index.extraUnread = 0;
      for (long long id : work.unreadThere)
        work.index.extraUnread += heldIds.count(id) ? 0 : 1;
    } else {
      work.index.extraUnread += droppedUnread;
    }
    work.index.articles = std::move(articles);
    work.indexChanged = true;

    channel.all = stored.GetItemCount();
    channel.unread = stored.GetUnreadCount();
    out_.newArticles += static_cast<int>(channel.newItems.size());
    out_.channels.push_back(std::move(channel));
    return std::string();
  }

  // 3. Everything read was sound: now the local files.
  std::string Apply() {
    out_.changes = MapServerTree(tree_, remote_, state_.tree, options_.rootName, options_.defaults,
                                 subscribedHere_);
    for (const RemoteFeed& feed : remote_.feeds) {
      std::string error = MergeFeed(feed, Feed(feed.id));
      if (!error.empty()) return error;
    }
    for (auto& [feedId, work] : feeds_) {
      if (!remote_.FindFeed(feedId)) {
        RemoveFeedArticles(feedId);  // gone there: its ids serve nothing any more
        continue;
      }
      if (!work.indexChanged) continue;
      std::string error = SaveFeedArticles(feedId, work.index);
      if (!error.empty()) return error;
    }
    for (SyncedChannel& channel : out_.channels) {
      for (TreeChange& change : out_.changes) {
        if (change.kind != TreeChange::kAddChannel || change.channel.nSyncFeedId != channel.feedId)
          continue;
        change.channel.nAllNewsNum = channel.all;
        change.channel.nUnReadNewsNum = channel.unread;
      }
    }
    state_.sinceId = std::max(state_.sinceId, maxArticleId_);
    state_.lastSync = options_.now;
    if (recentTop_ > 0) state_.recentTop = recentTop_;
    state_.tree = remote_;
    return state_.Save();
  }

  SyncService& service_;
  const ChannelTree& tree_;
  const SyncOptions& options_;
  SyncJournal journal_;
  SyncOutcome out_;
  SyncState state_;
  RemoteTree remote_;
  std::vector<RemoteArticle> articles_;
  std::map<int, FeedWork> feeds_;
  std::map<int, std::string> subscribedHere_;  // feed id -> the address subscribed here
  long long pushedSeq_ = 0;
  long long maxArticleId_ = 0;
  long long recentTop_ = 0;
};

}  // namespace

SyncOutcome RunSync(SyncService& service, const ChannelTree& tree, const SyncOptions& options) {
  return SyncRun(service, tree, options).Run();
}

void ApplySyncOutcome(ChannelTree& tree, const SyncOutcome& outcome) {
  ApplyTreeChanges(tree, outcome.changes);
  for (const SyncedChannel& channel : outcome.channels) {
    for (ChannelEntry& entry : tree.entries) {
      if (entry.bDeleted != 0 || entry.strLink != channel.url) continue;
      entry.nAllNewsNum = channel.all;
      entry.nUnReadNewsNum = channel.unread;
    }
  }
}
