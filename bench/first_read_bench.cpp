// The first read of a state folder whose data files still have the earlier names: config.xml
// read and every file moved to its channel's own name (with its HTTP validators), as the
// reader and the tool do before anything else. Prints the time of that first read, then of a
// second one (nothing left to move), each the median of the runs.
//
//   first_read_bench [--channels N] [--items N] [--runs N]
//
// Every run builds its folder afresh under the temporary folder: N channels in groups of 50,
// each with a data file of the earlier name holding the given number of items, and a
// validators file beside it.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_move.h"
#include "store/data_file_name.h"
#include "store/http_validators.h"
#include "store/rss_doc.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BuildFolder(int channels, int items) {
  ChannelTree tree;
  ChannelTreeNode* group = nullptr;
  for (int c = 0; c < channels; ++c) {
    if (c % 50 == 0) group = &tree.AddGroup("group " + std::to_string(c / 50), true);
    ChannelEntry entry;
    entry.strName = "channel " + std::to_string(c);
    entry.strLink = "http://feeds.example.com/channel/" + std::to_string(c) + "/rss.xml";
    tree.AddChannel(entry, group);

    CRssDoc doc;
    doc.m_strUrl = entry.strLink;
    doc.m_info.m_strTitle = entry.strName;
    for (int i = 0; i < items; ++i) {
      RssItem item;
      item.m_strTitle = "item " + std::to_string(i) + " of " + entry.strName;
      item.m_strLink = entry.strLink + "?item=" + std::to_string(i);
      item.m_nLinkHash = LinkHash(item.m_strLink);
      item.m_strDescription = std::string(300, 'd');
      item.m_strPubDate = "Sun, 01 Jun 2025 12:00:00 GMT";
      doc.AddItem(item);
    }
    doc.WriteDataFile(LegacyDataFilePath(entry.strLink));
    WriteFileAtomically(LegacyDataFilePath(entry.strLink, kHttpValidatorsSuffix),
                        "Gleanpost HTTP validators 1\n" + entry.strLink + "\n\n\"v1\"\n\n");
  }
  SaveChannelTree(tree, ChannelTreePath());
}

}  // namespace

int main(int argc, char** argv) {
  int channels = 2000;
  int items = 100;
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const int value = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--channels") channels = value;
    if (option == "--items") items = value;
    if (option == "--runs") runs = value;
  }

  std::vector<double> first;
  std::vector<double> second;
  int moved = 0;
  for (int run = 0; run < runs; ++run) {
    const std::string home =
        (std::filesystem::temp_directory_path() / ("first_read_bench_" + std::to_string(getpid())))
            .string();
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home + "/Data");
    SetAppDirOverride(home);
    BuildFolder(channels, items);
    sync();  // the folder's writes are not the read's to pay for

    auto start = Clock::now();
    const ChannelTree tree = LoadChannelTree(ChannelTreePath());
    moved = MoveLegacyDataFiles(tree.entries).moved;
    first.push_back(std::chrono::duration<double>(Clock::now() - start).count());

    start = Clock::now();
    MoveLegacyDataFiles(LoadChannelTree(ChannelTreePath()).entries);
    second.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    std::filesystem::remove_all(home);
  }
  std::printf("state folder of %d channels, %d items each: %d files moved\n", channels, items,
              moved);
  std::printf("first read (config.xml, every file moved): %.1f ms (median of %d)\n",
              Median(first) * 1000.0, runs);
  std::printf("second read (nothing to move):             %.1f ms (median of %d)\n",
              Median(second) * 1000.0, runs);
  return 0;
}
