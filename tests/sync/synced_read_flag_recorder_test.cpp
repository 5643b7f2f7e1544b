#include "sync/synced_read_flag_recorder.h"

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "store/data_file_name.h"
#include "store/item_identity.h"
#include "store/read_flag_save.h"
#include "store/rss_doc.h"
#include "support/temp_dir.h"
#include "sync/article_index.h"
#include "sync/sync_journal.h"

namespace {

RssItem Item(const std::string& guid, const std::string& link) {
  RssItem item;
  item.m_strGuid = guid;
  item.m_strTitle = guid;
  item.m_strLink = link;
  item.m_nLinkHash = LinkHash(link);
  return item;
}

class SyncedReadFlagRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppDirOverride(home_.Path());
    EnsureDirectory(GetDataDir());
    // Two articles of one link (a feed that links every entry to its front page).
    Store(kSynced, {Item("g1", "http://site/"), Item("g2", "http://site/")});
    Store(kLocal, {Item("", "http://local/1")});
    ChannelEntry synced;
    synced.strLink = kSynced;
    synced.nSyncFeedId = 7;
    ChannelEntry local;
    local.strLink = kLocal;
    ChannelEntry gone;
    gone.strLink = kGone;
    gone.nSyncFeedId = -8;
    recorder_.SetChannels({synced, local, gone});
    recorder_.Install();
  }
  void TearDown() override { SetAppDirOverride(""); }

  static void Store(const std::string& url, const std::vector<RssItem>& items) {
    CRssDoc doc;
    doc.m_strUrl = url;
    for (const RssItem& item : items)
      doc.AddItem(item);
    ASSERT_EQ(doc.Save(), "");
  }
  static std::vector<JournalEntry> Journal() {
    std::vector<JournalEntry> entries;
    EXPECT_EQ(SyncJournal(SyncJournal::DefaultPath()).Load(entries), "");
    return entries;
  }
  static int ReadFlag(const std::string& url, size_t i) {
    CRssDoc doc;
    EXPECT_EQ(doc.ReadDataFile(DataFilePath(url)), "");
    return doc.m_items.at(i).m_bRead;
  }

  const std::string kSynced = "http://synced/feed";
  const std::string kLocal = "http://local/feed";
  const std::string kGone = "http://gone/feed";
  TempDir home_;
  SyncedReadFlagRecorder recorder_;
};

// A flag of a synced channel goes into the journal by the item's own key: of two articles
// sharing a link, only the one marked.
TEST_F(SyncedReadFlagRecorderTest, FlagsOfSyncedChannelsAreJournalledByItem) {
  ASSERT_EQ(MarkStoredItems(kSynced, {ItemKey(Item("g2", "http://site/"))}, 1), "");
  ASSERT_EQ(MarkStoredChannelRead(kLocal), "");
  std::vector<JournalEntry> entries = Journal();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].feedId, 7);
  EXPECT_EQ(entries[0].key, ItemKey(Item("g2", "http://site/")));
  EXPECT_TRUE(entries[0].read);
  EXPECT_EQ(ReadFlag(kSynced, 0), 0);
  EXPECT_EQ(ReadFlag(kSynced, 1), 1);

  ASSERT_EQ(MarkStoredChannel(kSynced, 0), "");  // mark-unread of the channel
  entries = Journal();
  ASSERT_EQ(entries.size(), 1u);  // only the item whose flag changed
  EXPECT_FALSE(entries[0].read);
}

// The journal takes a flag before the data file does: when the journal cannot be written, the
// mark fails and the file keeps its flags, so the next sync does not undo a change the server
// never heard of.
TEST_F(SyncedReadFlagRecorderTest, AJournalThatCannotBeWrittenStopsTheMark) {
  EnsureDirectory(home_.File("Sync"));
  WriteFileBytes(home_.File("Sync/journal.json"), "{\"format\": \"Gleanpost sync journal 1\", [");
  EXPECT_NE(MarkStoredChannelRead(kSynced), "");
  EXPECT_EQ(ReadFlag(kSynced, 0), 0);
  EXPECT_EQ(ReadFlag(kSynced, 1), 0);
  EXPECT_EQ(MarkStoredChannelRead(kLocal), "");  // no business of the sync
  EXPECT_EQ(ReadFlag(kLocal, 0), 1);
}

// The channels it knows are those last handed over: a channel the sync has just made is heard,
// one turned local is not.
TEST_F(SyncedReadFlagRecorderTest, KnowsTheChannelsLastHandedOver) {
  ChannelEntry local;
  local.strLink = kSynced;  // the account was removed: the channel is local now
  ChannelEntry synced;
  synced.strLink = kLocal;
  synced.nSyncFeedId = 9;
  recorder_.SetChannels({local, synced});
  ASSERT_EQ(MarkStoredChannelRead(kSynced), "");
  ASSERT_EQ(MarkStoredChannelRead(kLocal), "");
  const std::vector<JournalEntry> entries = Journal();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].feedId, 9);
  EXPECT_EQ(entries[0].key, LinkKey("http://local/1"));
}

// An index written when items were named by their links is read with link keys, which are the
// keys of the items stored then (without guids).
TEST_F(SyncedReadFlagRecorderTest, IndexOfLinksIsReadAsKeys) {
  EnsureDirectory(home_.File("Sync/feeds"));
  WriteFileBytes(home_.File("Sync/feeds/7.json"),
                 "{\"format\": \"Gleanpost sync articles 1\", \"extra\": 2,"
                 " \"articles\": [[31, \"http://site/\", 1], [32, \"http://site/\", 0]]}");
  FeedArticles feed;
  ASSERT_EQ(LoadFeedArticles(7, feed), "");
  ASSERT_EQ(feed.articles.size(), 2u);
  EXPECT_EQ(feed.articles[0].key, LinkKey("http://site/"));
  EXPECT_EQ(feed.ExpectedServerUnread(), 3);
  ASSERT_EQ(SaveFeedArticles(7, feed), "");
  FeedArticles again;
  ASSERT_EQ(LoadFeedArticles(7, again), "");
  EXPECT_EQ(again.articles[1].key, LinkKey("http://site/"));
  EXPECT_NE(ReadFileBytes(home_.File("Sync/feeds/7.json")).find("articles 2"), std::string::npos);
}

}  // namespace
