// Writes the fuzz targets' seed corpora from the test fixtures:
//
//   gp_fuzz_seeds FIXTURES_DIR OUT_DIR
//
// Each seed set is a folder of OUT_DIR; a fuzz target names the sets it starts from:
//   feeds      every XML fixture as it is
//   tree       a config.xml written by the tree writer from the fixtures' channels
//   data_file  the data file of each fixture feed, plus one with UTF-16 marked texts
//   dates      every date the fixtures hold and one of each form the parser reads

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "store/archive.h"
#include "store/channel_tree.h"
#include "store/rss_doc.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A data file whose address and first item title are marked as UTF-16 texts.
std::string Utf16DataFile() {
  std::string out;
  AppendTextField(out, "Morv Gleanpost RssDoc Ver:1.0");
  const std::string url = "http://a/";
  out += "\xFF\xFE\xFF";
  out += static_cast<char>(url.size());
  for (const char c : url) {
    out += c;
    out += '\0';
  }
  for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot)
    AppendTextField(out, slot == 0 ? "t" : "");
  AppendInt32(out, 1);
  out += "\xFF\xFE\xFF\x02\x2D\x4E\x87\x65";  // 中文
  for (int slot = 1; slot < RssItem::kTextCount; ++slot)
    AppendTextField(out, "x");
  AppendInt32(out, 1);
  AppendInt32(out, 0x12345678);
  return out;
}

const char* const kDateForms[] = {
    "Thu, 02 Dec 2004 18:20:30 GMT",
    "2 Dec 2004 10:20 +0800",
    "Dec 2, 2004 10:20:30 PM EST",
    "2004/12/02 18:20",
    "2004-12-02T10:20:30.123Z",
    "2004-12-02T10:20:30+08:00",
    "02-Dec-04 10:20:30 -5",
    "Monday 2 December 2004",
    "2004.12.02",
    "Sat, 29 Feb 2020 23:59:59 UT",
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gp_fuzz_seeds FIXTURES_DIR OUT_DIR\n";
    return 2;
  }
  const fs::path fixtures = argv[1];
  const fs::path out = argv[2];
  for (const char* set : {"feeds", "tree", "data_file", "dates"})
    fs::create_directories(out / set);

  ChannelTree tree;
  ChannelTreeNode& group = tree.AddGroup("fixtures", true);
  std::vector<std::string> dates(std::begin(kDateForms), std::end(kDateForms));
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".xml") continue;
    const std::string name = entry.path().filename().string();
    const std::string text = ReadAll(entry.path());
    WriteAll(out / "feeds" / name, text);

    CRssDoc doc;
    if (!doc.Parse(text).empty()) continue;
    doc.m_strUrl = "http://example.com/" + name;
    doc.WriteDataFile((out / "data_file" / (name + ".dat")).string());
    for (const RssItem& item : doc.m_items)
      dates.push_back(item.m_strPubDate);
    dates.push_back(doc.m_info.m_strLastBuildDate);

    ChannelEntry channel;
    channel.strName = doc.m_info.m_strTitle;
    channel.strLink = doc.m_strUrl;
    channel.nAllNewsNum = doc.GetItemCount();
    tree.AddChannel(channel, &group);
  }
  WriteAll(out / "data_file" / "utf16_texts.dat", Utf16DataFile());
  fs::remove(out / "data_file" / ".lock");  // left by the writer's lock: no seed
  if (!SaveChannelTree(tree, (out / "tree" / "config.xml").string())) return 1;
  for (size_t i = 0; i < dates.size(); ++i) {
    if (!dates[i].empty()) WriteAll(out / "dates" / ("date_" + std::to_string(i)), dates[i]);
  }
  return 0;
}
