#include "store/read_flag_save.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "store/data_file_name.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace {

const std::string kUrl = "http://example.com/feed.xml";

RssItem Item(const std::string& name, int read) {
  RssItem item;
  item.m_strTitle = name;
  item.m_strLink = "http://example.com/" + name;
  item.m_nLinkHash = LinkHash(item.m_strLink);
  item.m_bRead = read;
  return item;
}

CRssDoc Doc(std::initializer_list<RssItem> items) {
  CRssDoc doc;
  doc.m_strUrl = kUrl;
  doc.m_info.m_strTitle = "channel";
  for (const RssItem& item : items)
    doc.AddItem(item);
  return doc;
}

std::string Summary(const CRssDoc& doc) {
  std::string out;
  for (const RssItem& item : doc.m_items)
    out += item.m_strTitle + (item.m_bRead ? "+ " : "- ");
  return out;
}

class SaveReadFlagsTest : public ::testing::Test {
 protected:
  SaveReadFlagsTest() : home_("GLEANPOST_HOME", dir_.Path()) { EnsureDirectory(GetDataDir()); }

  static CRssDoc OnDisk() {
    CRssDoc doc;
    EXPECT_EQ(doc.ReadDataFile(DataFilePath(kUrl)), "");
    return doc;
  }

  TempDir dir_;
  EnvGuard home_;
};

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
