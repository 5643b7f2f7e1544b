#include "store/read_flag_save.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/stored_channel_fixture.h"

using namespace stored_channel;

namespace {

class SaveReadFlagsTest : public StoredChannelTest {};

}  // namespace

// The window loaded a, b; a worker then merged c and d into the file (dropping nothing). The
// user read a. A blind save of the window's copy would drop c and d.
TEST_F(SaveReadFlagsTest, KeepsItemsAWorkerMergedMeanwhile) {
  ASSERT_EQ(Doc({Item("a", 0), Item("b", 1), Item("c", 0), Item("d", 0)}).Save(), "");
  CRssDoc shown = Doc({Item("a", 1), Item("b", 1)});

  ASSERT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(OnDisk()), "a+ b+ c- d- ");
  EXPECT_EQ(Summary(shown), "a+ b+ c- d- ");  // the window now shows what the file holds
}

// A worker trimmed the oldest item away; the window's copy must not bring it back.
TEST_F(SaveReadFlagsTest, DoesNotBringBackTrimmedItems) {
  ASSERT_EQ(Doc({Item("b", 0), Item("c", 0)}).Save(), "");
  CRssDoc shown = Doc({Item("a", 0), Item("b", 1)});
  shown.SetMaxItems(2);

  ASSERT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(OnDisk()), "b+ c- ");
  EXPECT_EQ(shown.m_nMaxItems, 2);
}

TEST_F(SaveReadFlagsTest, WithoutADataFileWritesTheDocument) {
  CRssDoc shown = Doc({Item("a", 1)});
  ASSERT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(OnDisk()), "a+ ");
}

TEST_F(SaveReadFlagsTest, ReadOnlyFileIsRefusedAndLeftWhole) {
  ASSERT_EQ(Doc({Item("a", 0), Item("c", 0)}).Save(), "");
  chmod(DataFilePath(kUrl).c_str(), 0444);
  CRssDoc shown = Doc({Item("a", 1)});

  EXPECT_NE(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(shown), "a+ ");  // unchanged on failure
  EXPECT_EQ(Summary(OnDisk()), "a- c- ");
}

TEST_F(SaveReadFlagsTest, EmptyDocumentIsRefused) {
  CRssDoc empty;
  EXPECT_NE(SaveReadFlags(empty), "");
}

// A flag belongs to one item: items without a link, and items that share one, each keep their
// own (the save once matched them by link, so one read item made all of them read).
TEST_F(SaveReadFlagsTest, EachItemKeepsItsOwnFlag) {
  struct Case {
    const char* what;
    std::vector<RssItem> items;
  };
  const auto linkless = [](const std::string& name) {
    RssItem item = Item(name);
    item.m_strLink.clear();
    item.m_nLinkHash = 0;
    item.m_strDescription = "text of " + name;
    return item;
  };
  const auto sharing = [](const std::string& name) {
    RssItem item = Item(name);
    item.m_strLink = "http://example.com/status";
    item.m_nLinkHash = LinkHash(item.m_strLink);
    item.m_strGuid = "status-" + name;
    return item;
  };
  const Case cases[] = {
      {"without links", {linkless("a"), linkless("b"), linkless("c"), linkless("d")}},
      {"sharing a link", {sharing("a"), sharing("b"), sharing("c"), sharing("d")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRssDoc stored = Doc({});
    for (const RssItem& item : c.items)
      stored.AddItem(item);
    ASSERT_EQ(stored.Save(), "");

    CRssDoc shown = OnDisk();
    shown.MarkRead(1);  // the user opened b
    ASSERT_EQ(SaveReadFlags(shown), "");
    EXPECT_EQ(Summary(OnDisk()), "a- b+ c- d- ");
    shown.MarkRead(3);
    ASSERT_EQ(SaveReadFlags(shown), "");
    EXPECT_EQ(Summary(OnDisk()), "a- b+ c- d+ ");
  }
}
