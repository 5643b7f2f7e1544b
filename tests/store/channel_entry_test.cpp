#include "store/channel_entry.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

ChannelEntry Entry(const std::string& link, int deleted = 0) {
  ChannelEntry entry;
  entry.strName = "n";
  entry.strLink = link;
  entry.bDeleted = deleted;
  return entry;
}

TEST(ChannelLabel, PutsTheUnreadCountFirst) {
  ChannelEntry entry;
  entry.strName = Utf8ToAnsi("新闻", true);
  entry.nUnReadNewsNum = 3;
  entry.nAllNewsNum = 25;
  EXPECT_EQ(ChannelLabel(entry), Utf8ToAnsi("新闻(3/25)", true));
  entry.strName = "100%s";  // a name is text, not a pattern
  EXPECT_EQ(ChannelLabel(entry), "100%s(3/25)");
}

// One mark after the counts for every way a channel goes: its feed's server (410, a month of
// failures) or the sync account's server losing its feed.
TEST(ChannelNodeLabel, MarksEveryGoneChannelAlike) {
  for (const int gone : {kChannelLive, kGoneByServer, kGoneAfterFailures, kGoneFromSyncServer}) {
    ChannelEntry entry;
    entry.strName = Utf8ToAnsi("新闻", true);
    entry.nUnReadNewsNum = 3;
    entry.nAllNewsNum = 25;
    entry.nGone = gone;
    EXPECT_EQ(ChannelLabel(entry), Utf8ToAnsi("新闻(3/25)", true));
    EXPECT_EQ(ChannelNodeLabel(entry),
              Utf8ToAnsi(gone == kChannelLive ? "新闻(3/25)" : "新闻(3/25)（已失效）", true))
        << gone;
  }
}

TEST(UpdateChannelCounts, RelabelsEveryLiveChannelOfTheAddress) {
  ChannelEntries entries = {Entry("http://a"), Entry("http://b"), Entry("http://a", 1),
                            Entry("http://A"), Entry("http://a")};
  CRssDoc doc;
  doc.m_strUrl = "http://a";
  for (int i = 0; i < 4; ++i)
    doc.AddItem(RssItem());
  doc.MarkRead(0);
  EXPECT_EQ(UpdateChannelCounts(entries, doc), (std::vector<int>{0, 4}));
  EXPECT_EQ(entries[0].nAllNewsNum, 4);
  EXPECT_EQ(entries[0].nUnReadNewsNum, 3);
  EXPECT_EQ(entries[4].nUnReadNewsNum, 3);
  EXPECT_EQ(entries[1].nAllNewsNum, 0);
  EXPECT_EQ(entries[2].nAllNewsNum, 0);  // deleted
  EXPECT_EQ(entries[3].nAllNewsNum, 0);  // another address, byte for byte
}

}  // namespace
