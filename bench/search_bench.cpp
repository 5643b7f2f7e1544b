// Search benchmark. Builds a state folder of its own from a folder of RSS files (each feed parsed
// once and saved as a channel's data file, every item kept), then times a search of every
// channel beside `LC_ALL=C grep -c KEYWORD` over the same feed files; then the same over about
// 100,000 stored items (the channels copied under new addresses).
//
//   search_bench CORPUS_DIR [--keyword WORD] [--passes N] [--items N]
//
// CORPUS_DIR holds feed_*.xml (else every *.xml is taken). The keyword should be ASCII, so grep
// finds it in GBK and UTF-8 files alike.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "search/search_engine.h"
#include "store/channel_entry.h"
#include "store/rss_doc.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

template <typename F>
double MedianSeconds(int passes, F run) {
  std::vector<double> times;
  for (int i = 0; i < passes; ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<std::string> FeedFiles(const std::string& dir) {
  std::vector<std::string> feeds;
  std::vector<std::string> all;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".xml") continue;
    all.push_back(entry.path().string());
    if (entry.path().filename().string().rfind("feed_", 0) == 0)
      feeds.push_back(entry.path().string());
  }
  std::vector<std::string>& chosen = feeds.empty() ? all : feeds;
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

// grep over the files, its output read through a pipe (with its output on /dev/null GNU grep
// stops at the first match).
double GrepSeconds(const std::string& keyword, const std::vector<std::string>& files, int copies,
                   int passes, long& matches) {
  std::string command = "LC_ALL=C grep -c -- '" + keyword + "'";
  for (int copy = 0; copy < copies; ++copy)
    for (const std::string& file : files)
      command += " '" + file + "'";
  return MedianSeconds(passes, [&] {
    matches = 0;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe)) {
      const char* colon = std::strrchr(line, ':');
      matches += std::atol(colon ? colon + 1 : line);
    }
    pclose(pipe);
  });
}

// Parses every feed and saves it under `copies` addresses: the channel records of the state.
ChannelEntries BuildState(const std::vector<std::string>& files, long itemTarget, long& items) {
  ChannelEntries entries;
  items = 0;
  std::vector<CRssDoc> docs;
  for (const std::string& file : files) {
    CRssDoc doc;
    doc.Load("http://bench.invalid/" + std::filesystem::path(file).filename().string(),
             ReadAll(file), INT_MAX);
    docs.push_back(std::move(doc));
  }
  for (int copy = 0; items < itemTarget || copy == 0; ++copy) {
    for (CRssDoc& doc : docs) {
      if (copy > 0 && items >= itemTarget) break;
      const std::string base = doc.m_strUrl.substr(0, doc.m_strUrl.find('#'));
      doc.m_strUrl = base + (copy ? "#" + std::to_string(copy) : std::string());
      ChannelEntry entry;
      entry.strName = doc.m_info.m_strTitle;
      entry.strLink = doc.m_strUrl;
      entry.nMaxNewsNum = INT_MAX;
      doc.m_nMaxItems = INT_MAX;
      doc.Save();
      entries.push_back(entry);
      items += doc.GetItemCount();
    }
    if (itemTarget == 0) break;
  }
  return entries;
}

struct Timed {
  double seconds = 0;
  size_t rows = 0;
  bool stopped = false;
};

Timed TimeSearch(const ChannelEntries& entries, const SearchValues& values,
                 const std::vector<int>& chosen, int passes) {
  Timed timed;
  RunSearch(entries, values, chosen);  // warm-up
  timed.seconds = MedianSeconds(passes, [&] {
    const SearchResult result = RunSearch(entries, values, chosen);
    timed.rows = result.rows.size();
    timed.stopped = !result.strWarning.empty();
  });
  return timed;
}

void Print(const char* what, const Timed& timed) {
  std::printf("  %-46s %8.3f s  %5zu rows%s\n", what, timed.seconds, timed.rows,
              timed.stopped ? "  (stopped at the limit)" : "");
}

void RunCase(const char* title, const ChannelEntries& entries, long items,
             const std::vector<std::string>& files, int copies, const std::string& keyword,
             int passes) {
  std::printf("%s: %zu channels, %ld stored items\n", title, entries.size(), items);
  std::vector<int> every(entries.size());
  for (size_t i = 0; i < every.size(); ++i)
    every[i] = static_cast<int>(i);

  SearchValues byKeyword;
  byKeyword.strKeyword = keyword;
  byKeyword.nScope = 1;
  Print(("all channels, keyword \"" + keyword + "\"").c_str(),
        TimeSearch(entries, byKeyword, {}, passes));
  // Every channel with no limit reads every file whatever the keyword finds.
  SearchValues chosen = byKeyword;
  chosen.nScope = 0;
  Print("every channel chosen (no limit), same keyword",
        TimeSearch(entries, chosen, every, passes));
  // Days only: every item's date is read back; one day finds few items, so nothing stops early.
  SearchValues byDay;
  byDay.nScope = 0;
  LocalDayValue({2025, 5, 20}, byDay.timeStart);
  byDay.timeEnd = byDay.timeStart;
  Print("every channel chosen, one day, no keyword", TimeSearch(entries, byDay, every, passes));

  long matches = 0;
  const double grep = GrepSeconds(keyword, files, copies, passes, matches);
  std::printf("  %-46s %8.3f s  %5ld matching lines\n",
              ("LC_ALL=C grep -c " + keyword + " over the feeds").c_str(), grep, matches);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: search_bench CORPUS_DIR [--keyword WORD] [--passes N] "
                 "[--items N]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::string keyword = "kernel";
  int passes = 5;
  long bigTarget = 100000;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--keyword") keyword = argv[i + 1];
    if (option == "--passes") passes = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--items") bigTarget = std::atol(argv[i + 1]);
  }
  const std::vector<std::string> files = FeedFiles(dir);
  if (files.empty()) {
    std::fprintf(stderr, "no *.xml in %s\n", dir.c_str());
    return 1;
  }

  char pattern[] = "/tmp/search_bench_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string home = std::string(pattern) + "/";
  SetAppDirOverride(home);
  EnsureDirectory(GetDataDir());

  long items = 0;
  const ChannelEntries corpus = BuildState(files, 0, items);
  RunCase("corpus", corpus, items, files, 1, keyword, passes);

  std::filesystem::remove_all(GetDataDir());
  EnsureDirectory(GetDataDir());
  long bigItems = 0;
  const ChannelEntries big = BuildState(files, bigTarget, bigItems);
  const int copies = static_cast<int>((bigItems + items - 1) / items);
  RunCase("stored items", big, bigItems, files, copies, keyword, passes);

  std::filesystem::remove_all(home);
  return 0;
}
