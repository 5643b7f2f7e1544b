// Merge benchmark. A feed is parsed twice (with the limit of its own item count) and the second
// document is merged into the first, as an update of a channel whose feed has not changed:
// every fresh item has to be found among the stored ones. Prints, as the median of the passes:
// - the merge alone;
// - the worker's whole step on one channel: read the data file, merge, write it back.
//
//   merge_bench CORPUS_DIR [--feed NAME] [--passes N]
//
// NAME defaults to the folder's largest feed_*.xml (the corpus's 5,000-item feed).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string LargestFeed(const std::string& dir) {
  std::string best;
  std::uintmax_t bestSize = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("feed_", 0) != 0 || entry.path().extension() != ".xml") continue;
    if (entry.file_size() > bestSize) {
      bestSize = entry.file_size();
      best = entry.path().string();
    }
  }
  return best;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: merge_bench CORPUS_DIR [--feed NAME] [--passes N]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::string feed;
  int passes = 21;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--feed") feed = dir + "/" + argv[i + 1];
    if (option == "--passes") passes = std::max(1, std::atoi(argv[i + 1]));
  }
  if (feed.empty()) feed = LargestFeed(dir);
  const std::string text = ReadAll(feed);
  if (text.empty()) {
    std::fprintf(stderr, "no feed in %s\n", dir.c_str());
    return 1;
  }

  const std::string url = "http://bench.example/feed.xml";
  CRssDoc stored;
  stored.m_strUrl = url;
  if (!stored.Parse(text).empty()) {
    std::fprintf(stderr, "%s does not parse\n", feed.c_str());
    return 1;
  }
  const int count = stored.GetItemCount();
  stored.SetMaxItems(count);
  CRssDoc fresh;
  fresh.m_strUrl = url;
  fresh.SetMaxItems(count);
  fresh.Parse(text);

  std::vector<double> mergeTimes;
  size_t added = 0;
  for (int pass = 0; pass < passes; ++pass) {
    CRssDoc target = stored;
    RssItemArray newItems;
    const auto start = Clock::now();
    target.Merge(fresh, newItems);
    mergeTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    added = newItems.size();
  }

  const std::string home =
      (std::filesystem::temp_directory_path() / ("merge_bench_" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(home + "/Data");
  SetAppDirOverride(home);
  stored.Save();
  std::vector<double> stepTimes;
  for (int pass = 0; pass < passes; ++pass) {
    const auto start = Clock::now();
    CRssDoc onDisk;
    onDisk.SetMaxItems(count);
    onDisk.ReadDataFile(DataFilePath(url));
    RssItemArray newItems;
    onDisk.Merge(fresh, newItems);
    onDisk.Save();
    stepTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::filesystem::remove_all(home);

  std::printf("feed %s: %d items, %zu new in the merge\n", feed.c_str(), count, added);
  std::printf("merge into a full store of itself: %.2f ms (median of %d)\n",
              Median(mergeTimes) * 1000.0, passes);
  std::printf("read data file + merge + save:     %.2f ms (median of %d)\n",
              Median(stepTimes) * 1000.0, passes);
  return 0;
}
