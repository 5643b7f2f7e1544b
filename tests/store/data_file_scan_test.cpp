// The search's reader of data files against the whole document's reader: on every file, whole
// or damaged, both give the same items with the same fields.

#include "store/data_file_scan.h"

#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "store/archive.h"
#include "store/rss_doc.h"
#include "support/data_file_bytes.h"
#include "support/temp_dir.h"

namespace {

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

std::string Int32(uint32_t value) {
  std::string out;
  AppendInt32(out, value);
  return out;
}

std::string Text(const std::string& text) {
  std::string out;
  AppendTextField(out, text);
  return out;
}

// A text stored as UTF-16LE behind the mark FF FE FF, as other writers of the format do.
std::string Wide(const std::u16string& text) {
  std::string out = "\xFF\xFE\xFF";
  const size_t n = text.size();
  if (n < 0xFF) {
    out += static_cast<char>(n);
  } else {
    out += '\xFF';
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
  }
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

std::string Header(const std::string& address) {
  std::string out = Text("Morv Gleanpost RssDoc Ver:1.0") + Text(address);
  for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot)
    out += Text("");
  return out;
}

RssItem MakeItem(int n, size_t descriptionBytes = 40) {
  RssItem item;
  item.m_strAuthor = "author " + std::to_string(n);
  item.m_strCategory = Cp("科技");
  item.m_strDescription = std::string(descriptionBytes, static_cast<char>('a' + n % 26));
  item.m_strLink = "http://example.com/" + std::to_string(n);
  item.m_strComments = "http://example.com/c/" + std::to_string(n);
  item.m_strPubDate = "Thu, 02 Dec 2004 10:20:30 GMT";
  item.m_strSubject = "subject";
  item.m_strTitle = Cp("标题 ") + std::to_string(n);
  item.m_bRead = n % 2;
  item.m_nLinkHash = LinkHash(item.m_strLink);
  return item;
}

// A document of `count` items, every third with each extension field.
CRssDoc MakeDoc(int count, size_t descriptionBytes = 40) {
  CRssDoc doc;
  doc.m_strUrl = "http://example.com/rss.xml";
  for (int i = 0; i < count; ++i) {
    RssItem item = MakeItem(i, descriptionBytes);
    if (i % 3 == 0) {
      item.m_strGuid = Cp("tag:example.com,2004:第") + std::to_string(i);
      item.m_tFetched = 1101982830 + i;
      item.m_enclosures = {{"http://example.com/" + std::to_string(i) + ".mp3", "audio/mpeg", 1289},
                           {"http://example.com/notes.pdf", "", 0}};
      item.m_strThumbnail = "http://example.com/t.jpg";
      item.m_strBase = "http://example.com/shows/";
    }
    doc.AddItem(item);
  }
  return doc;
}

std::string Written(const CRssDoc& doc, const TempDir& dir) {
  const std::string path = dir.File("written");
  EXPECT_EQ(doc.WriteDataFile(path), "");
  return ReadFileBytes(path);
}

void ExpectSameItem(const RssItem& scanned, const RssItem& whole, const std::string& where) {
  for (int slot = 0; slot < RssItem::kTextCount; ++slot)
    EXPECT_EQ(scanned.Text(slot), whole.Text(slot)) << where << " slot " << slot;
  EXPECT_EQ(scanned.m_bRead, whole.m_bRead) << where;
  EXPECT_EQ(scanned.m_nLinkHash, whole.m_nLinkHash) << where;
  EXPECT_EQ(scanned.m_strGuid, whole.m_strGuid) << where;
  EXPECT_EQ(scanned.m_tFetched, whole.m_tFetched) << where;
  EXPECT_EQ(scanned.m_enclosures, whole.m_enclosures) << where;
  EXPECT_EQ(scanned.m_strThumbnail, whole.m_strThumbnail) << where;
  EXPECT_EQ(scanned.m_strBase, whole.m_strBase) << where;
}

// Scans the file, builds the items `wanted` picks by position and reads their extension records;
// every item the scan stepped to is counted.
struct Scanned {
  int count = 0;
  std::vector<int> positions;
  std::vector<RssItem> items;
};

Scanned Scan(DataFileScan& scan, const std::string& path, const std::function<bool(int)>& wanted) {
  Scanned out;
  if (!scan.Open(path)) return out;
  while (scan.Next()) {
    EXPECT_EQ(scan.Position(), out.count);
    ++out.count;
    if (!wanted(scan.Position())) continue;
    out.positions.push_back(scan.Position());
    out.items.push_back(scan.Item());
  }
  std::vector<DataFileScan::PlacedItem> placed;
  for (size_t i = 0; i < out.items.size(); ++i)
    placed.emplace_back(out.positions[i], &out.items[i]);
  scan.ReadExtensions(placed);
  return out;
}

// The scan finds the items ReadDataFile reads, and the items it builds equal them, whether it
// builds every item, the first, the last or every other.
void ExpectScanAgrees(const std::string& path, const std::string& what) {
  CRssDoc whole;
  whole.ReadDataFile(path);
  const int count = whole.GetItemCount();
  const std::function<bool(int)> choices[] = {
      [](int) { return true; },
      [](int pos) { return pos == 0; },
      [count](int pos) { return pos == count - 1; },
      [](int pos) { return pos % 2 == 1; },
  };
  DataFileScan scan;
  for (const auto& wanted : choices) {
    const Scanned scanned = Scan(scan, path, wanted);
    ASSERT_EQ(scanned.count, count) << what;
    for (size_t i = 0; i < scanned.items.size(); ++i) {
      const int pos = scanned.positions[i];
      ExpectSameItem(scanned.items[i], whole.GetItem(pos), what + " item " + std::to_string(pos));
    }
  }
}

struct FileCase {
  const char* name;
  std::function<std::string(const TempDir&)> bytes;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class DataFileScanTest : public ::testing::TestWithParam<FileCase> {
 protected:
  TempDir dir_;
};

TEST_P(DataFileScanTest, FindsWhatTheWholeReaderReads) {
  const std::string path = dir_.File("case");
  WriteFileBytes(path, GetParam().bytes(dir_));
  ExpectScanAgrees(path, GetParam().name);
}

const std::u16string kWideTitle = u"中文标题 RSS";

INSTANTIATE_TEST_SUITE_P(
    Files, DataFileScanTest,
    ::testing::Values(
        FileCase{"WrittenWithExtensions", [](const TempDir& d) { return Written(MakeDoc(7), d); }},
        FileCase{"WrittenBeforeExtensions",
                 [](const TempDir& d) { return WithoutExtensions(Written(MakeDoc(4), d)); }},
        FileCase{"ALaterLayoutsBlock",
                 [](const TempDir& d) {
                   return WithoutExtensions(Written(MakeDoc(3), d)) + "\x05later" + "more";
                 }},
        FileCase{"NoItems", [](const TempDir& d) { return Written(MakeDoc(0), d); }},
        FileCase{"WrongMagic",
                 [](const TempDir& d) {
                   std::string bytes = Written(MakeDoc(2), d);
                   bytes[5] = 'X';
                   return bytes;
                 }},
        FileCase{"CountBeyondTheFile",
                 [](const TempDir&) { return Header("http://a") + Int32(0x7FFFFFFF) + Text("x"); }},
        FileCase{"LengthBeyondTheFile",
                 [](const TempDir&) {
                   return Header("http://a") + Int32(2) + std::string(8, '\0') + Int32(0) +
                          Int32(0) + "\xFF\xFF\xFF\xFF\xFF\xFF\x7F" + "rest";
                 }},
        // Texts marked as UTF-16, one and three bytes of length, in the header and the items.
        FileCase{"TextsMarkedAsUtf16",
                 [](const TempDir&) {
                   std::string item;
                   for (int slot = 0; slot < RssItem::kTextCount; ++slot) {
                     if (slot == RssItem::kTitleSlot) {
                       item += Wide(kWideTitle);
                     } else if (slot == RssItem::kPubDateSlot) {
                       item += Wide(std::u16string(300, u'日'));
                     } else {
                       item += Text("t" + std::to_string(slot));
                     }
                   }
                   item += Int32(1) + Int32(7);
                   return Header("") + Int32(2) + item + item +
                          Text("Gleanpost item extensions 1") + Int32(1) + Text("guid") +
                          Wide(u"标识") + Int32(0);
                 }},
        FileCase{"AddressMarkedAsUtf16",
                 [](const TempDir& d) {
                   const std::string items = WithoutExtensions(Written(MakeDoc(2), d));
                   const std::string plain = Header("http://example.com/rss.xml");
                   std::string header = Text("Morv Gleanpost RssDoc Ver:1.0") + Wide(u"中文");
                   for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot)
                     header += Text("");
                   return header + items.substr(plain.size());
                 }},
        // Items and records longer than a window, and many items that roll the windows over.
        FileCase{"ItemLargerThanAWindow",
                 [](const TempDir& d) {
                   CRssDoc doc = MakeDoc(4);
                   doc.GetItem(1).m_strDescription = std::string(3 * DataFileScan::kWindow, 'd');
                   doc.GetItem(2).m_strBase = std::string(DataFileScan::kWindow + 9, 'b');
                   return Written(doc, d);
                 }},
        // The first window ends where the items end: the extension block is still to come.
        FileCase{"ItemsEndingWhereAWindowEnds",
                 [](const TempDir& d) {
                   CRssDoc doc = MakeDoc(3);
                   const size_t itemsEnd = WithoutExtensions(Written(doc, d)).size();
                   // The description's prefix grows from one byte to seven.
                   doc.GetItem(2).m_strDescription +=
                       std::string(DataFileScan::kWindow - itemsEnd - 6, 'p');
                   const std::string bytes = Written(doc, d);
                   EXPECT_EQ(WithoutExtensions(bytes).size(), DataFileScan::kWindow);
                   return bytes;
                 }},
        FileCase{"ManyWindowsOfItems",
                 [](const TempDir& d) { return Written(MakeDoc(400, 1500), d); }}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

TEST(DataFileScan, EveryShortenedFileReadsAsTheWholeReaderReadsIt) {
  TempDir dir;
  const std::string bytes = Written(MakeDoc(4), dir);
  const std::string path = dir.File("cut");
  for (size_t size = 0; size <= bytes.size(); ++size) {
    WriteFileBytes(path, bytes.substr(0, size));
    ExpectScanAgrees(path, "cut at " + std::to_string(size));
  }
}

// A file of several windows cut near each window's end, inside items and inside the records.
TEST(DataFileScan, FilesCutAcrossWindowsReadAsTheWholeReaderReadsThem) {
  TempDir dir;
  CRssDoc doc = MakeDoc(240, 1500);
  for (int i = 0; i < doc.GetItemCount(); ++i)
    doc.GetItem(i).m_strBase = std::string(600, 'b');  // records that cross windows too
  const std::string bytes = Written(doc, dir);
  ASSERT_GT(bytes.size(), 3 * DataFileScan::kWindow);
  const std::string path = dir.File("cut");
  std::vector<size_t> sizes;
  for (size_t edge = DataFileScan::kWindow; edge < bytes.size(); edge += DataFileScan::kWindow) {
    for (size_t near : {edge - 3, edge - 1, edge, edge + 1, edge + 700})
      sizes.push_back(near);
  }
  const size_t itemsEnd = WithoutExtensions(bytes).size();
  for (size_t near : {itemsEnd - 1, itemsEnd, itemsEnd + 5, itemsEnd + 40, bytes.size() - 1})
    sizes.push_back(near);
  for (size_t size : sizes) {
    WriteFileBytes(path, bytes.substr(0, size));
    ExpectScanAgrees(path, "cut at " + std::to_string(size));
  }
}

TEST(DataFileScan, NoItemsWhereThereIsNoDataFile) {
  TempDir dir;
  DataFileScan scan;
  EXPECT_FALSE(scan.Open(dir.File("missing")));
  EXPECT_FALSE(scan.Next());
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0700), 0);
  EXPECT_FALSE(scan.Open(dir.File("folder")));
  EXPECT_FALSE(scan.Next());
}

// The texts the search reads by slot are the title and the date.
TEST(DataFileScan, SlotsOfTheTitleAndTheDate) {
  RssItem item;
  EXPECT_EQ(&item.Text(RssItem::kTitleSlot), &item.m_strTitle);
  EXPECT_EQ(&item.Text(RssItem::kPubDateSlot), &item.m_strPubDate);
}

}  // namespace
