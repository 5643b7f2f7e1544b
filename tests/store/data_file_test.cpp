#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/archive.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace {

const std::string kMagicField = std::string("\x1D") + "Morv Gleanpost RssDoc Ver:1.0";

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

// Where a written file's items end: its extension block begins there.
size_t ItemsEnd(const std::string& bytes) {
  return bytes.rfind(std::string("\x1B") + "Gleanpost item extensions 1");
}

// A state folder of its own, with its data folder, for every test.
class DataFileTest : public ::testing::Test {
 protected:
  DataFileTest() : home_("GLEANPOST_HOME", dir_.Path()) { EnsureDirectory(GetDataDir()); }

  static RssItem MakeItem(int n) {
    RssItem item;
    item.m_strAuthor = "author " + std::to_string(n);
    item.m_strCategory = "category";
    item.m_strDescription = Cp("<p>描述</p>");
    item.m_strLink = "http://example.com/" + std::to_string(n);
    item.m_strComments = "http://example.com/c/" + std::to_string(n);
    item.m_strPubDate = "Thu, 02 Dec 2004 10:20:30 GMT";
    item.m_strSubject = "subject";
    item.m_strTitle = Cp("标题 ") + std::to_string(n);
    item.m_bRead = n % 2;
    item.m_nLinkHash = LinkHash(item.m_strLink);
    return item;
  }

  static CRssDoc MakeDoc(const std::string& url, int items) {
    CRssDoc doc;
    doc.m_strUrl = url;
    for (int i = 0; i < items; ++i)
      doc.AddItem(MakeItem(i));
    return doc;
  }

  TempDir dir_;
  EnvGuard home_;
};

TEST_F(DataFileTest, SaveAndLoadGiveBackEveryField) {
  CRssDoc doc = MakeDoc("http://example.com/rss.xml", 1);
  doc.m_info.m_strTitle = Cp("新闻");
  doc.m_info.m_strImageUrl = "http://example.com/logo.png";
  ASSERT_EQ(doc.Save(), "");

  CRssDoc back;
  ASSERT_EQ(back.ReadDataFile(DataFilePath(doc.m_strUrl)), "");
  EXPECT_EQ(back.m_strUrl, doc.m_strUrl);
  for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot) {
    EXPECT_EQ(back.m_info.Slot(slot), doc.m_info.Slot(slot)) << "slot " << slot;
  }
  ASSERT_EQ(back.GetItemCount(), 1);
  for (int slot = 0; slot < RssItem::kTextCount; ++slot) {
    EXPECT_EQ(back.GetItem(0).Text(slot), doc.GetItem(0).Text(slot)) << "slot " << slot;
  }
  EXPECT_EQ(back.GetItem(0).m_bRead, doc.GetItem(0).m_bRead);
  EXPECT_EQ(back.GetItem(0).m_nLinkHash, doc.GetItem(0).m_nLinkHash);
}

TEST_F(DataFileTest, LengthPrefixesAtTheirBoundaries) {
  struct Case {
    size_t length;
    std::string prefix;
  } cases[] = {
      {0, std::string("\x00", 1)},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {65533, "\xFF\xFD\xFF"},
      {65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
  };
  for (const Case& c : cases) {
    CRssDoc doc;
    doc.m_strUrl = std::string(c.length, 'u');
    const std::string path = dir_.File("prefix");
    ASSERT_EQ(doc.WriteDataFile(path), "");
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.compare(0, kMagicField.size(), kMagicField), 0);
    EXPECT_EQ(bytes.substr(kMagicField.size(), c.prefix.size()), c.prefix) << c.length;
    CRssDoc back;
    ASSERT_EQ(back.ReadDataFile(path), "");
    EXPECT_EQ(back.m_strUrl, doc.m_strUrl) << c.length;
  }
}

TEST_F(DataFileTest, SavesTheNewestWithinTheLimitInTheirOrder) {
  // Positions 0-3 are dated newest first; 4 and 5 share the oldest date.
  const char* const dates[] = {"Thu, 09 Dec 2004 10:00:00 GMT", "Wed, 08 Dec 2004 10:00:00 GMT",
                               "Tue, 07 Dec 2004 10:00:00 GMT", "Mon, 06 Dec 2004 10:00:00 GMT",
                               "Sun, 05 Dec 2004 10:00:00 GMT", "Sun, 05 Dec 2004 10:00:00 GMT"};
  CRssDoc doc = MakeDoc("http://example.com/limit", 6);
  for (int i = 0; i < 6; ++i)
    doc.GetItem(i).m_strPubDate = dates[i];
  struct Case {
    int limit;
    std::vector<std::string> kept;
  } cases[] = {
      {6, {"0", "1", "2", "3", "4", "5"}},
      {5, {"0", "1", "2", "3", "5"}},  // of equal dates, the one kept longest goes first
      {3, {"0", "1", "2"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    doc.SetMaxItems(c.limit);
    ASSERT_EQ(doc.Save(), "");
    CRssDoc back;
    ASSERT_EQ(back.ReadDataFile(DataFilePath(doc.m_strUrl)), "");
    std::vector<std::string> kept;
    for (const RssItem& item : back.m_items)
      kept.push_back(item.m_strLink.substr(item.m_strLink.rfind('/') + 1));
    EXPECT_EQ(kept, c.kept) << c.limit;
  }
}

TEST_F(DataFileTest, NegativeLimitWritesNoItemsRatherThanABrokenCount) {
  CRssDoc doc = MakeDoc("http://example.com/negative", 3);
  doc.SetMaxItems(-5);
  ASSERT_EQ(doc.Save(), "");
  CRssDoc back;
  EXPECT_EQ(back.ReadDataFile(DataFilePath(doc.m_strUrl)), "");
  EXPECT_EQ(back.GetItemCount(), 0);
}

TEST_F(DataFileTest, WrongMagicFailsAndLeavesTheDocument) {
  const std::string path = dir_.File("magic");
  ASSERT_EQ(MakeDoc("http://a", 2).WriteDataFile(path), "");
  std::string bytes = ReadFileBytes(path);
  bytes[5] = 'X';
  WriteFileBytes(path, bytes);

  CRssDoc doc = MakeDoc("http://before", 3);
  EXPECT_EQ(doc.ReadDataFile(path), Cp("读取文件失败！"));
  EXPECT_EQ(doc.GetItemCount(), 3);
  EXPECT_EQ(doc.m_strUrl, "http://before");
}

TEST_F(DataFileTest, FileCutInsideItsLastItemKeepsTheItemsBefore) {
  const std::string path = dir_.File("cut");
  ASSERT_EQ(MakeDoc("http://a", 3).WriteDataFile(path), "");
  std::string bytes = ReadFileBytes(path);
  WriteFileBytes(path, bytes.substr(0, ItemsEnd(bytes) - 6));

  CRssDoc doc;
  EXPECT_EQ(doc.ReadDataFile(path), Cp("读取文件失败！"));
  EXPECT_EQ(doc.m_strUrl, "http://a");
  ASSERT_EQ(doc.GetItemCount(), 2);
  EXPECT_EQ(doc.GetItem(1).m_strLink, "http://example.com/1");
}

TEST_F(DataFileTest, EveryShortenedFileFailsWithoutHarm) {
  const std::string path = dir_.File("full");
  CRssDoc full = MakeDoc("http://a", 2);
  full.GetItem(0).m_strGuid = "tag:a,2004:0";
  ASSERT_EQ(full.WriteDataFile(path), "");
  const std::string bytes = ReadFileBytes(path);
  for (size_t size = 0; size < bytes.size(); ++size) {
    WriteFileBytes(path, bytes.substr(0, size));
    CRssDoc doc;
    if (size == ItemsEnd(bytes)) {
      // Ending after the items is the layout of files written before extensions.
      EXPECT_EQ(doc.ReadDataFile(path), "");
      EXPECT_EQ(doc.GetItemCount(), 2);
      continue;
    }
    EXPECT_EQ(doc.ReadDataFile(path), Cp("读取文件失败！")) << size;
    EXPECT_LE(doc.GetItemCount(), 2);
  }
}

TEST_F(DataFileTest, ExtensionsComeBackAndOlderFilesReadWithout) {
  CRssDoc doc = MakeDoc("http://example.com/podcast", 2);
  RssItem& episode = doc.GetItem(0);
  episode.m_strGuid = Cp("tag:example.com,2004:第1集");
  episode.m_tFetched = 1101982830;
  episode.m_enclosures = {{"http://example.com/ep1.mp3", "audio/mpeg", 12897484},
                          {"http://example.com/ep1 notes.pdf", "", 0}};
  episode.m_strThumbnail = "http://example.com/ep1.jpg";
  episode.m_strBase = "http://example.com/shows/";
  const std::string path = dir_.File("extended");
  ASSERT_EQ(doc.WriteDataFile(path), "");

  CRssDoc back;
  ASSERT_EQ(back.ReadDataFile(path), "");
  ASSERT_EQ(back.GetItemCount(), 2);
  const RssItem& read = back.GetItem(0);
  EXPECT_EQ(read.m_strGuid, episode.m_strGuid);
  EXPECT_EQ(read.m_tFetched, episode.m_tFetched);
  EXPECT_EQ(read.m_enclosures, episode.m_enclosures);
  EXPECT_EQ(read.m_strThumbnail, episode.m_strThumbnail);
  EXPECT_EQ(read.m_strBase, episode.m_strBase);
  EXPECT_TRUE(back.GetItem(1).m_strGuid.empty());

  // The same file as older versions wrote it (and read it): it ends after the items, whose
  // fetch time is then the file's.
  const std::string bytes = ReadFileBytes(path);
  WriteFileBytes(path, bytes.substr(0, ItemsEnd(bytes)));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  CRssDoc old;
  ASSERT_EQ(old.ReadDataFile(path), "");
  ASSERT_EQ(old.GetItemCount(), 2);
  EXPECT_EQ(old.GetItem(0).m_strTitle, episode.m_strTitle);
  EXPECT_TRUE(old.GetItem(0).m_strGuid.empty());
  EXPECT_TRUE(old.GetItem(0).m_enclosures.empty());
  EXPECT_EQ(old.GetItem(0).m_tFetched, st.st_mtime);

  // A block of a later layout leaves the items as read.
  WriteFileBytes(path, bytes.substr(0, ItemsEnd(bytes)) + "\x05later" + "more");
  CRssDoc later;
  EXPECT_EQ(later.ReadDataFile(path), "");
  EXPECT_EQ(later.GetItemCount(), 2);
}

TEST_F(DataFileTest, CountLargerThanTheFileFailsWithoutReservingIt) {
  std::string bytes = kMagicField + std::string(17, '\0') + "\xFF\xFF\xFF\x7F";
  WriteFileBytes(dir_.File("count"), bytes);
  CRssDoc doc;
  EXPECT_EQ(doc.ReadDataFile(dir_.File("count")), Cp("读取文件失败！"));
  EXPECT_EQ(doc.GetItemCount(), 0);

  // A text length far beyond the file's end.
  WriteFileBytes(dir_.File("length"), kMagicField + "\xFF\xFF\xFF\xFF\xFF\xFF\x7F");
  EXPECT_EQ(doc.ReadDataFile(dir_.File("length")), Cp("读取文件失败！"));
}

TEST_F(DataFileTest, ReadsTextsMarkedAsUtf16) {
  // The address written as UTF-16: FF FE FF, then 2 characters, then 中文 in UTF-16LE.
  std::string bytes = kMagicField + "\xFF\xFE\xFF\x02" + "\x2D\x4E\x87\x65";
  bytes += std::string(16, '\0');  // sixteen empty header texts
  bytes += std::string(4, '\0');   // no items
  WriteFileBytes(dir_.File("wide"), bytes);
  CRssDoc doc;
  ASSERT_EQ(doc.ReadDataFile(dir_.File("wide")), "");
  EXPECT_EQ(doc.m_strUrl, Cp("中文"));
}

TEST_F(DataFileTest, MissingFileReadsAsEmptySuccess) {
  CRssDoc doc = MakeDoc("http://keep", 1);
  EXPECT_EQ(doc.ReadDataFile(dir_.File("nothing")), "");
  EXPECT_EQ(doc.GetItemCount(), 1);
}

TEST_F(DataFileTest, SaveWithoutAddressWritesNothing) {
  CRssDoc doc = MakeDoc("", 1);
  EXPECT_EQ(doc.Save(), Cp("文件名为空"));
}

TEST_F(DataFileTest, ReadOnlyFileIsKeptAndStillReadable) {
  CRssDoc doc = MakeDoc("http://example.com/ro", 2);
  ASSERT_EQ(doc.Save(), "");
  const std::string path = DataFilePath(doc.m_strUrl);
  const std::string before = ReadFileBytes(path);
  chmod(path.c_str(), 0444);

  doc.AddItem(MakeItem(7));
  EXPECT_EQ(doc.Save(), Cp("保存文件失败！"));
  EXPECT_EQ(ReadFileBytes(path), before);

  CRssDoc back;
  EXPECT_EQ(back.ReadDataFile(path), "");
  EXPECT_EQ(back.GetItemCount(), 2);
}

// A data folder removed while the program runs comes back with the next save; a state folder
// that is gone is not made again.
TEST_F(DataFileTest, ARemovedDataFolderIsMadeAgainAtTheNextSave) {
  CRssDoc doc = MakeDoc("http://example.com/kept", 3);
  ASSERT_EQ(doc.Save(), "");
  ASSERT_GT(std::filesystem::remove_all(GetDataDir()), 0u);
  ASSERT_FALSE(FileExists(DataFilePath(doc.m_strUrl)));
  EXPECT_EQ(doc.Save(), "");
  CRssDoc back;
  EXPECT_EQ(back.ReadDataFile(DataFilePath(doc.m_strUrl)), "");
  EXPECT_EQ(back.GetItemCount(), 3);
}

TEST_F(DataFileTest, SaveIntoAMissingFolderFails) {
  CRssDoc doc = MakeDoc("http://example.com/whole", 2);
  TempDir elsewhere;
  EnvGuard home("GLEANPOST_HOME", elsewhere.File("no-such-folder"));
  EXPECT_EQ(doc.Save(), Cp("保存文件失败！"));
}

}  // namespace
