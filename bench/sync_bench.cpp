// Sync benchmark against the throwaway Tiny Tiny RSS (tests/sync/ttrss_server): an account that
// holds every feed of a corpus folder, served to tt-rss on port 80 of the namespace's feed
// address and fetched by tt-rss's own update.php; then, measured:
//   first     the first sync of the account (the tree, every article, every data file),
//   again     a sync with nothing new,
//   mark      1,000 items marked read here (the journal's records), then the sync that sends them.
// For each: the wall time, this process's CPU time (our side), and the requests sent.
//
//   tests/sync/ttrss_server up DIR
//   tests/sync/ttrss_server exec DIR build/bin/sync_bench CORPUS_DIR [--feeds N] [--reuse LOGIN]
//   tests/sync/ttrss_server down DIR
//
// CORPUS_DIR: feed_*.xml, e.g. made by the measuring kit's make_corpus.py. tt-rss takes minutes
// to fetch 200 feeds: --reuse measures again with the account an earlier run made (its login is
// printed), each run from an empty state folder of its own.

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/item_identity.h"
#include "store/rss_doc.h"
#include "sync/sync_account.h"
#include "sync/sync_engine.h"
#include "sync/sync_journal.h"
#include "sync/ttrss_service.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Run {
  double wall = 0;
  double cpu = 0;
  SyncOutcome outcome;
};

Run Sync(const SyncAccount& account, const SyncSecrets& secrets, ChannelTree& tree) {
  SyncOptions options;
  options.account = account.user + "@" + account.serverUrl;
  options.serverUrl = account.serverUrl;
  options.rootName = SyncGroupName(account);
  options.now = std::time(nullptr);
  Run run;
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<TtRssService> service = TtRssService::Open(account, secrets);
  run.outcome = RunSync(*service, tree, options);
  if (run.outcome.error.empty()) {
    ApplySyncOutcome(tree, run.outcome);
    SaveChannelTree(tree, ChannelTreePath());
  }
  run.wall = Seconds(start);
  run.cpu = CpuSeconds() - cpu;
  return run;
}

void Print(const char* phase, const Run& run) {
  if (!run.outcome.error.empty()) {
    std::printf("%-6s failed: %s\n", phase, AnsiToUtf8(run.outcome.error).c_str());
    return;
  }
  std::printf(
      "%-6s %7.3f s wall  %6.3f s cpu (ours)  %4d requests (%d to send)  %6d new items"
      "  %d channels written\n",
      phase, run.wall, run.cpu, run.outcome.requests, run.outcome.sendRequests,
      run.outcome.newArticles, static_cast<int>(run.outcome.channels.size()));
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// The account: a user of its own, subscribed to every feed, which tt-rss then fetches.
bool SetUp(const std::vector<std::filesystem::path>& feeds, const std::string& folder,
           const SyncAccount& account, const SyncSecrets& secrets) {
  std::filesystem::create_directories(folder);
  for (const auto& feed : feeds) {
    const std::filesystem::path target = folder + "/" + feed.filename().string();
    std::filesystem::copy_file(feed, target, std::filesystem::copy_options::overwrite_existing);
    chmod(target.c_str(), 0644);
  }
  const std::string ctl = Env("GP_TTRSS_CTL");
  const std::string dir = Env("GP_TTRSS_DIR");
  if (Shell("'" + ctl + "' adduser '" + dir + "' " + account.user + " " + secrets.password) != 0)
    return false;
  auto start = std::chrono::steady_clock::now();
  {
    std::unique_ptr<TtRssService> service = TtRssService::Open(account, secrets);
    for (const auto& feed : feeds) {
      int id = 0;
      std::string refusal;
      std::string error = service->Subscribe(
          Env("GP_TTRSS_FEEDS_URL") + account.user + "/" + feed.filename().string(), 0, FeedLogin(),
          id, refusal);
      if (error.empty()) error = refusal;
      if (!error.empty()) std::fprintf(stderr, "subscribe: %s\n", AnsiToUtf8(error).c_str());
    }
  }
  std::printf("set-up: %zu feeds subscribed in %.1f s", feeds.size(), Seconds(start));
  start = std::chrono::steady_clock::now();
  Shell("'" + ctl + "' update '" + dir + "'");
  std::printf(", tt-rss's update.php --feeds --force-update took %.1f s\n", Seconds(start));

  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || Env("GP_TTRSS_URL").empty()) {
    std::fprintf(stderr,
                 "usage: tests/sync/ttrss_server exec DIR sync_bench CORPUS_DIR [--feeds N] "
                 "[--reuse LOGIN]\n");
    return 2;
  }
  size_t maxFeeds = 100000;
  std::string reuse;
  for (int i = 2; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--feeds") maxFeeds = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::string(argv[i]) == "--reuse") reuse = argv[i + 1];
  }
  std::vector<std::filesystem::path> feeds;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("feed_", 0) == 0 && entry.path().extension() == ".xml")
      feeds.push_back(entry.path());
  }
  std::sort(feeds.begin(), feeds.end());
  if (feeds.size() > maxFeeds) feeds.resize(maxFeeds);

  const std::string login = reuse.empty() ? "bench" + std::to_string(getpid()) : reuse;
  const std::string folder = Env("GP_TTRSS_FEEDS_DIR") + "/" + login;
  SyncAccount account;
  account.serverUrl = Env("GP_TTRSS_URL");
  account.user = login;
  account.allowInsecure = true;
  const SyncSecrets secrets{"bench-pw", ""};
  if (reuse.empty() && !SetUp(feeds, folder, account, secrets)) return 1;
  std::printf("account %s\n", login.c_str());
  char home[] = "/tmp/gp-sync-bench-XXXXXX";
  if (!mkdtemp(home)) return 1;
  SetAppDirOverride(std::string(home) + "/");
  EnsureDirectory(GetDataDir());
  ChannelTree tree;

  Print("first", Sync(account, secrets, tree));
  Print("again", Sync(account, secrets, tree));

  // 1,000 items read here, as the marking commands record them.
  std::vector<std::pair<ChannelEntry, std::vector<std::pair<std::string, bool>>>> marks;
  size_t marked = 0;
  for (const ChannelEntry& entry : tree.entries) {
    if (marked >= 1000) break;
    CRssDoc doc;
    if (!doc.ReadDataFile(DataFilePath(entry.strLink)).empty()) continue;
    std::vector<std::pair<std::string, bool>> flags;
    for (RssItem& item : doc.m_items) {
      if (marked >= 1000) break;
      flags.emplace_back(ItemKey(item), true);
      ++marked;
    }
    marks.emplace_back(entry, std::move(flags));
  }
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [entry, flags] : marks)
    RecordSyncedReadFlags(entry, flags);
  std::printf("record %7.3f s for %zu marks in %zu channels (one journal write per channel)\n",
              Seconds(start), marked, marks.size());
  Print("mark", Sync(account, secrets, tree));

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::filesystem::remove_all(home);
  return 0;
}
