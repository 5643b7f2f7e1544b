// Search benchmark. Builds a state folder of its own from a folder of RSS files (each feed parsed
// once and saved as a channel's data file, every item kept, as after one update), then times a
// search of every channel beside `LC_ALL=C grep -c KEYWORD` over the same data files, in the same
// passes; then the same over about 100,000 stored items (the channels copied under new
// addresses). With --cli it also times the tool as a whole process (`gleanpost-cli search
// KEYWORD --all`) beside its `--version` and the same grep. The searches read on the threads
// the reader would use (--threads N for another number); the search of every channel with no
// limit is timed on one thread as well, in the same passes.
//
//   search_bench CORPUS_DIR [--keyword WORD] [--passes N] [--items N] [--state DIR]
//                [--threads N] [--cli PATH ...]
//
// CORPUS_DIR holds feed_*.xml (else every *.xml is taken). The keyword is taken as UTF-8 and
// looked for as its code-page bytes by ours and by grep alike. --state keeps the state folders
// in DIR (made there when DIR has none yet, else used as they are), so several builds can be
// measured one after another over the same files; --cli may be given more than once, each tool
// timed in the same passes.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "search/search_engine.h"
#include "store/channel_entry.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Median and range of a set of times.
struct Spread {
  std::vector<double> times;
  double Median() const {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }
  double Min() const { return times.empty() ? 0 : *std::min_element(times.begin(), times.end()); }
  double Max() const { return times.empty() ? 0 : *std::max_element(times.begin(), times.end()); }
};

// Runs argv with its standard output read through a pipe (with its output on /dev/null GNU grep
// stops at the first match) and its standard error thrown away; returns the wall time of the
// whole process and hands each output line to `line`.
double RunProcess(const std::vector<std::string>& args,
                  const std::function<void(const char*)>& line, bool cLocale = false) {
  std::vector<char*> envp;
  std::string cAll = "LC_ALL=C";
  for (char** e = environ; *e; ++e)
    if (!cLocale || std::strncmp(*e, "LC_ALL=", 7) != 0) envp.push_back(*e);
  if (cLocale) envp.push_back(cAll.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  FILE* out = fdopen(fds[0], "r");
  char text[8192];
  while (out && std::fgets(text, sizeof(text), out))
    line(text);
  if (out) std::fclose(out);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  return Seconds(start);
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

// Parses every feed and saves it under as many addresses as it takes to store `itemTarget`
// items (0: each once); writes config.xml with the channels in one group.
void BuildState(const std::vector<std::string>& files, long itemTarget) {
  std::vector<CRssDoc> docs;
  for (const std::string& file : files) {
    CRssDoc doc;
    doc.Load("http://bench.invalid/" + std::filesystem::path(file).filename().string(),
             ReadAll(file), INT_MAX);
    docs.push_back(std::move(doc));
  }
  ChannelTree tree;
  ChannelTreeNode& group = tree.AddGroup("bench", true);
  long items = 0;
  for (int copy = 0; items < itemTarget || copy == 0; ++copy) {
    for (CRssDoc& doc : docs) {
      if (copy > 0 && items >= itemTarget) break;
      const std::string base = doc.m_strUrl.substr(0, doc.m_strUrl.find('#'));
      doc.m_strUrl = base + (copy ? "#" + std::to_string(copy) : std::string());
      ChannelEntry entry;
      entry.strName = doc.m_info.m_strTitle;
      entry.strLink = doc.m_strUrl;
      entry.nMaxNewsNum = 1000000;
      doc.m_nMaxItems = INT_MAX;
      doc.Save();
      tree.AddChannel(entry, &group);
      items += doc.GetItemCount();
    }
    if (itemTarget == 0) break;
  }
  SaveChannelTree(tree, ChannelTreePath());
}

// The state folder `home`, built first when it has no config.xml; its channel records, the
// number of items stored and the data files.
ChannelEntries OpenState(const std::string& home, const std::vector<std::string>& feeds,
                         long itemTarget, long& items, std::vector<std::string>& dataFiles) {
  SetAppDirOverride(home);
  EnsureDirectory(GetDataDir());
  if (!std::filesystem::exists(ChannelTreePath())) BuildState(feeds, itemTarget);
  ChannelEntries entries = LoadChannelTree(ChannelTreePath()).entries;
  items = 0;
  dataFiles.clear();
  for (const ChannelEntry& entry : entries) {
    CRssDoc doc;
    doc.ReadDataFile(DataFilePath(entry.strLink));
    items += doc.GetItemCount();
    dataFiles.push_back(DataFilePath(entry.strLink));
  }
  return entries;
}

// `LC_ALL=C grep -c KEYWORD FILES...`: its matching lines, summed over the files.
double GrepOnce(const std::string& keyword, const std::vector<std::string>& files, long& matches) {
  std::vector<std::string> args = {"grep", "-c", "--", keyword};
  args.insert(args.end(), files.begin(), files.end());
  matches = 0;
  return RunProcess(
      args,
      [&](const char* line) {
        const char* colon = std::strrchr(line, ':');
        matches += std::atol(colon ? colon + 1 : line);
      },
      true);
}

void PrintTime(const std::string& what, const Spread& spread, const std::string& tail) {
  std::printf("  %-48s %8.4f s  (%.4f-%.4f)  %s\n", what.c_str(), spread.Median(), spread.Min(),
              spread.Max(), tail.c_str());
}

std::string RowsText(size_t rows, bool stopped) {
  return std::to_string(rows) + " rows" + (stopped ? " (stopped at the limit)" : "");
}

void PrintRatio(const std::string& what, double ours, double reference) {
  std::printf("  %-48s %8.2fx\n", what.c_str(), reference > 0 ? ours / reference : 0.0);
}

// One search case timed in passes, each pass followed by grep over the same files.
struct SearchCase {
  std::string name;
  SearchValues values;
  std::vector<int> chosen;
  int threads = 1;
  Spread spread;
  Spread grep;  // grep in the same passes
  size_t rows = 0;
  bool stopped = false;
};

void RunCases(std::vector<SearchCase>& cases, const ChannelEntries& entries,
              const std::string& keyword, const std::vector<std::string>& files, int passes,
              long& grepMatches) {
  for (SearchCase& c : cases)
    RunSearch(entries, c.values, c.chosen, c.threads);  // warm-up: every file in the page cache
  GrepOnce(keyword, files, grepMatches);
  for (int pass = 0; pass < passes; ++pass) {
    for (SearchCase& c : cases) {
      const auto start = Clock::now();
      const SearchResult result = RunSearch(entries, c.values, c.chosen, c.threads);
      c.spread.times.push_back(Seconds(start));
      c.rows = result.rows.size();
      c.stopped = !result.strWarning.empty();
      c.grep.times.push_back(GrepOnce(keyword, files, grepMatches));
    }
  }
}

void RunInProcess(const char* title, const ChannelEntries& entries, long items,
                  const std::string& keyword, const std::vector<std::string>& files, int passes,
                  int threads) {
  std::printf("%s: %zu channels, %ld stored items, %zu data files, %d threads\n", title,
              entries.size(), items, files.size(), threads);
  std::vector<int> every(entries.size());
  for (size_t i = 0; i < every.size(); ++i)
    every[i] = static_cast<int>(i);
  std::vector<SearchCase> cases(4);
  cases[0].name = "all channels (全部频道)";
  cases[0].values.strKeyword = keyword;
  cases[0].values.nScope = 1;
  // Every channel with no limit reads every file whatever the keyword finds.
  cases[1].name = "every channel chosen (no limit)";
  cases[1].values = cases[0].values;
  cases[1].values.nScope = 0;
  cases[1].chosen = every;
  // Days only: every item's date is read back; one day finds few items, so nothing stops early.
  cases[2].name = "every channel chosen, one day, no keyword";
  LocalDayValue({2025, 5, 20}, cases[2].values.timeStart);
  cases[2].values.timeEnd = cases[2].values.timeStart;
  cases[2].chosen = every;
  cases[3].name = "every channel chosen (no limit), one thread";
  cases[3].values = cases[1].values;
  cases[3].chosen = every;
  for (size_t i = 0; i < 3; ++i)
    cases[i].threads = threads;

  long matches = 0;
  RunCases(cases, entries, keyword, files, passes, matches);
  Spread grep;
  for (const SearchCase& c : cases)
    grep.times.insert(grep.times.end(), c.grep.times.begin(), c.grep.times.end());
  for (const SearchCase& c : cases)
    PrintTime(c.name, c.spread, RowsText(c.rows, c.stopped));
  PrintTime("LC_ALL=C grep -c over the data files", grep,
            std::to_string(matches) + " matching lines");
  PrintRatio("ours/grep, all channels", cases[0].spread.Median(), cases[0].grep.Median());
  PrintRatio("ours/grep, every channel chosen", cases[1].spread.Median(), cases[1].grep.Median());
  PrintRatio("ours/grep, every channel chosen, one thread", cases[3].spread.Median(),
             cases[3].grep.Median());
}

// The tools as whole processes: the search of every channel, `--version` and grep, in turns.
void RunTools(const std::vector<std::string>& tools, const std::string& home,
              const std::string& keywordUtf8, const std::string& keyword,
              const std::vector<std::string>& files, int passes) {
  std::printf("tool, whole process (--home %s)\n", home.c_str());
  struct Tool {
    std::string path;
    Spread search;
    Spread version;
    size_t rows = 0;
  };
  std::vector<Tool> runs;
  for (const std::string& tool : tools)
    runs.push_back({tool, {}, {}, 0});
  Spread grep;
  long matches = 0;
  for (int pass = -1; pass < passes; ++pass) {  // pass -1 warms up
    for (Tool& tool : runs) {
      size_t rows = 0;
      const double search = RunProcess({tool.path, "--home", home, "search", keywordUtf8, "--all"},
                                       [&](const char*) { ++rows; });
      const double version = RunProcess({tool.path, "--version"}, [](const char*) {});
      if (pass < 0) continue;
      tool.rows = rows;
      tool.search.times.push_back(search);
      tool.version.times.push_back(version);
    }
    const double g = GrepOnce(keyword, files, matches);
    if (pass >= 0) grep.times.push_back(g);
  }
  for (const Tool& tool : runs) {
    PrintTime(tool.path + " search --all", tool.search, std::to_string(tool.rows) + " rows");
    PrintTime(tool.path + " --version", tool.version, "");
  }
  PrintTime("LC_ALL=C grep -c over the data files", grep,
            std::to_string(matches) + " matching lines");
  for (const Tool& tool : runs) {
    PrintRatio(tool.path + " (search - version)/grep", tool.search.Median() - tool.version.Median(),
               grep.Median());
    PrintRatio(tool.path + " search/grep", tool.search.Median(), grep.Median());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: search_bench CORPUS_DIR [--keyword WORD] [--passes N] [--items N] "
                 "[--state DIR] [--threads N] [--cli PATH ...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::string keywordUtf8 = "kernel";
  int passes = 7;
  long bigTarget = 100000;
  std::string stateDir;
  int threads = SearchThreads();
  std::vector<std::string> tools;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--keyword") keywordUtf8 = argv[i + 1];
    if (option == "--passes") passes = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--items") bigTarget = std::atol(argv[i + 1]);
    if (option == "--state") stateDir = argv[i + 1];
    if (option == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--cli") tools.push_back(argv[i + 1]);
  }
  const std::vector<std::string> feeds = FeedFiles(dir);
  if (feeds.empty()) {
    std::fprintf(stderr, "no *.xml in %s\n", dir.c_str());
    return 1;
  }
  // The code-page bytes, ASCII letters lowered, as the search form prepares them.
  SearchInput input;
  input.strKeyword = Utf8ToAnsi(keywordUtf8, true);
  input.nScope = 1;
  SearchValues prepared;
  if (PrepareSearch(input, prepared) != SearchRefusal::kNone) return 2;
  const std::string& keyword = prepared.strKeyword;

  const bool kept = !stateDir.empty();
  if (!kept) {
    char pattern[] = "/tmp/search_bench_XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    stateDir = pattern;
  }
  const std::string corpusHome = stateDir + "/corpus/";
  const std::string bigHome = stateDir + "/items/";

  long items = 0;
  std::vector<std::string> files;
  const ChannelEntries corpus = OpenState(corpusHome, feeds, 0, items, files);
  RunInProcess("corpus", corpus, items, keyword, files, passes, threads);
  if (!tools.empty()) RunTools(tools, corpusHome, keywordUtf8, input.strKeyword, files, passes);

  long bigItems = 0;
  const ChannelEntries big = OpenState(bigHome, feeds, bigTarget, bigItems, files);
  RunInProcess("stored items", big, bigItems, keyword, files, passes, threads);

  if (!kept) std::filesystem::remove_all(stateDir);
  return 0;
}
