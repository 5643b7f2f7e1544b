#include "store/item_removal.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "store/item_identity.h"
#include "store/read_flag_save.h"
#include "store/stored_channel_fixture.h"

using namespace stored_channel;

namespace {

// The keys of the fixture's items named so.
std::vector<std::string> Keys(std::initializer_list<const char*> names) {
  std::vector<std::string> keys;
  for (const char* name : names)
    keys.push_back(ItemKey(Item(name)));
  return keys;
}

class ItemRemovalTest : public StoredChannelTest {};

}  // namespace

// The window shows a, b, c; meanwhile a worker merged d into the file. The user read c and
// deletes a and b: d must stay, c keeps its flag, and a later save must not bring a or b back.
TEST_F(ItemRemovalTest, RemovesFromTheFileAsItIsNowAndKeepsAWorkersItems) {
  ASSERT_EQ(Doc({Item("a"), Item("b"), Item("c"), Item("d")}).Save(), "");
  CRssDoc shown = Doc({Item("a"), Item("b"), Item("c")});
  shown.MarkRead(2);

  ASSERT_EQ(RemoveItemsByKey(shown, Keys({"b", "a"})), "");
  EXPECT_EQ(Summary(shown), "c+ d- ");
  EXPECT_EQ(Summary(OnDisk()), "c+ d- ");

  ASSERT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(OnDisk()), "c+ d- ");
}

TEST_F(ItemRemovalTest, EachListedKeyRemovesOneItemTheOldestFirst) {
  RssItem older = Item("x", 1);
  older.m_strTitle = "old";
  RssItem newer = Item("x", 0);
  newer.m_strTitle = "new";
  CRssDoc doc = Doc({older, Item("y"), newer});
  ASSERT_EQ(doc.Save(), "");

  ASSERT_EQ(RemoveItemsByKey(doc, Keys({"x", "gone"})), "");
  EXPECT_EQ(Summary(OnDisk()), "y- new- ");
}

TEST_F(ItemRemovalTest, WithoutADataFileTheDocumentItselfIsChangedAndWritten) {
  CRssDoc doc = Doc({Item("a"), Item("b"), Item("c")});
  ASSERT_FALSE(FileExists(DataFilePath(kUrl)));

  ASSERT_EQ(RemoveItemsByKey(doc, Keys({"b"})), "");
  EXPECT_EQ(Summary(doc), "a- c- ");
  EXPECT_EQ(Summary(OnDisk()), "a- c- ");
}

TEST_F(ItemRemovalTest, TrimKeepsTheNewestOfTheFileAndSetsTheLimit) {
  ASSERT_EQ(Doc({Item("a"), Item("b"), Item("c"), Item("d"), Item("e")}).Save(), "");
  CRssDoc shown = Doc({Item("a"), Item("b"), Item("c"), Item("d")});
  shown.MarkRead(2);
  shown.SetMaxItems(500);

  ASSERT_EQ(TrimDataFile(shown, 3), "");
  EXPECT_EQ(shown.m_nMaxItems, 3);
  EXPECT_EQ(Summary(shown), "c+ d- e- ");
  EXPECT_EQ(Summary(OnDisk()), "c+ d- e- ");
}

TEST_F(ItemRemovalTest, ClearRemovesWhatWasShownButNotWhatArrivedSince) {
  ASSERT_EQ(Doc({Item("a"), Item("b"), Item("new")}).Save(), "");
  CRssDoc shown = Doc({Item("a", 1), Item("b")});

  ASSERT_EQ(ClearDataFile(shown), "");
  EXPECT_EQ(Summary(shown), "new- ");
  EXPECT_EQ(OnDisk().m_info.m_strTitle, "channel");

  CRssDoc alone = Doc({Item("a")});
  alone.m_strUrl = "http://example.com/other.xml";
  ASSERT_EQ(ClearDataFile(alone), "");
  EXPECT_EQ(alone.GetItemCount(), 0);
  CRssDoc written;
  ASSERT_EQ(written.ReadDataFile(DataFilePath(alone.m_strUrl)), "");
  EXPECT_EQ(written.GetItemCount(), 0);
}

TEST_F(ItemRemovalTest, AFailedWriteLeavesTheDocumentAsItWas) {
  CRssDoc doc = Doc({Item("a"), Item("b")});
  ASSERT_EQ(doc.Save(), "");
  ASSERT_EQ(chmod(DataFilePath(kUrl).c_str(), 0444), 0);

  EXPECT_NE(RemoveItemsByKey(doc, Keys({"a"})), "");
  EXPECT_EQ(Summary(doc), "a- b- ");
  EXPECT_NE(TrimDataFile(doc, 1), "");
  EXPECT_EQ(doc.GetItemCount(), 2);

  CRssDoc unnamed;
  EXPECT_NE(ClearDataFile(unnamed), "");
}
