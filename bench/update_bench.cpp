// Update benchmark: the time and peak memory of `gleanpost-cli update` over a folder of feeds
// served on 127.0.0.1, in these phases:
//   first    no data files yet,
//   second   every item stored already,
//   latency  the second again, each answer delayed,
//   etag     the second again, the server now sending ETags (the validators are stored),
//   304      every answer a 304, without and with the delay.
//
//   update_bench CORPUS_DIR [--latency-ms N] [--urls FILE] [--cli PATH] [--max-items N]
//                [--reference-parse COMMAND] [--newsboat PATH]
//
// Each phase prints the tool's peak resident size beside its budget of 60 MB. With --urls the
// second update is followed by `curl -s -Z --parallel-max 6` fetching the same addresses (6 is
// what the tool asks of one host at most), and the ratio of the two. (This program's own server
// closes each connection after its answer, which curl's parallel mode handles slowly: compare
// against a server that keeps them open.)
// --max-items is every channel's MaxNewsNum (default 1000).
// --reference-parse names a command (with its options, split at spaces) that parses every feed
// file of the corpus once on one core, such as a TinyXML parse-and-walk program given
// "--transcode --repeat 1"; the corpus's feed files are added to it, and the first update is
// printed against its time (and its user+system time against the update's, which shows how
// many cores the update used). --newsboat runs that reader's first reload of the same
// addresses (fresh cache, reload-threads 8) and prints the first update against it.
//
// The feeds (feed_*.xml) are served by a loopback server of this program's own, in a process of
// its own, so that the measured peak memory is the tool's alone (a child forked from a process
// that holds the corpus would count those pages too). --urls names a file of addresses, one a
// line, served by another server instead (e.g. the kit's serve.py; give it its latency yourself);
// only the first two phases run then.

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "store/channel_tree.h"
#include "support/http_test_server.h"

namespace {

struct Measure {
  double seconds = 0;
  double cpuSeconds = 0;  // user + system
  double peakMb = 0;
  int exitCode = -1;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs the program with its arguments (and `env` added to its environment), its output thrown
// away.
Measure RunProgram(const std::vector<std::string>& args, const Environment& env = {}) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);  // or the child would print it again
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
      _exit(127);
    for (const auto& [name, value] : env)
      setenv(name.c_str(), value.c_str(), 1);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Measure m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

Measure RunUpdate(const std::string& cli, const std::string& home) {
  return RunProgram({cli, "--home", home, "update"});
}

// curl fetching every address, six at a time, each body thrown away.
Measure RunCurl(const std::vector<std::string>& urls) {
  std::vector<std::string> args{"curl", "-s", "-Z", "--parallel-max", "6"};
  for (const std::string& url : urls) {
    args.push_back("-o");
    args.push_back("/dev/null");
    args.push_back(url);
  }
  return RunProgram(args);
}

// The reference parser over every feed file of the corpus, in one process.
Measure RunReferenceParse(const std::string& command, const std::string& corpus,
                          const std::vector<std::string>& names) {
  std::vector<std::string> args;
  size_t start = 0;
  while (start < command.size()) {
    const size_t space = command.find(' ', start);
    const size_t end = space == std::string::npos ? command.size() : space;
    if (end > start) args.push_back(command.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& name : names)
    args.push_back(corpus + "/" + name);
  return RunProgram(args);
}

// newsboat's first reload of `urls` from an empty cache, its files in `dir`.
Measure RunNewsboat(const std::string& newsboat, const std::vector<std::string>& urls,
                    const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/config") << "reload-threads 8\n";
  std::ofstream list(dir + "/urls");
  for (const std::string& url : urls)
    list << url << "\n";
  list.close();
  return RunProgram(
      {newsboat, "-C", dir + "/config", "-u", dir + "/urls", "-c", dir + "/cache.db", "-x",
       "reload"},
      {{"HOME", dir}, {"XDG_CONFIG_HOME", dir}, {"XDG_DATA_HOME", dir}, {"TERM", "dumb"}});
}

std::vector<std::string> FeedFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("feed_", 0) == 0 && entry.path().extension() == ".xml") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// What the parent tells the server's process, in memory they share.
struct ServerControl {
  std::atomic<int> delayMs{0};
  std::atomic<bool> etags{false};
};

// Serves every feed of the folder until killed; the answer delay and whether ETags are sent
// are read from `control` at each request. Writes the port to `portPipe` once it listens.
[[noreturn]] void ServeCorpus(const std::string& corpus, const std::vector<std::string>& names,
                              ServerControl* control, int portPipe) {
  HttpTestServer server;
  for (const std::string& name : names) {
    HttpTestServer::Response r;
    r.body = ReadAll(corpus + "/" + name);
    r.headers = {{"Content-Type", "application/rss+xml"}};
    server.Serve("/" + name, HttpTestServer::Generator([r, control, name] {
                   HttpTestServer::Response answer = r;
                   answer.delayMs = control->delayMs.load();
                   if (control->etags.load()) answer.etag = "\"" + name + "\"";
                   return answer;
                 }));
  }
  const int port = server.Port();
  if (write(portPipe, &port, sizeof(port)) != sizeof(port)) _exit(1);
  for (;;)
    pause();
}

constexpr double kBudgetMb = 60;

void Print(const char* phase, const Measure& m) {
  std::printf("%-8s %7.2f s  cpu %6.2f s  peak %6.1f MB (%.2fx budget)  exit %d\n", phase,
              m.seconds, m.cpuSeconds, m.peakMb, m.peakMb / kBudgetMb, m.exitCode);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: update_bench CORPUS_DIR [--latency-ms N] [--urls FILE] [--cli PATH] "
                 "[--max-items N] [--reference-parse COMMAND] [--newsboat PATH]\n");
    return 2;
  }
  const std::string corpus = argv[1];
  int latencyMs = 50;
  int maxItems = 1000;
  std::string urlsFile;
  std::string cli = GetExecutableDir() + "gleanpost-cli";
  std::string referenceParse;
  std::string newsboat;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--latency-ms") latencyMs = std::atoi(argv[i + 1]);
    if (option == "--urls") urlsFile = argv[i + 1];
    if (option == "--cli") cli = argv[i + 1];
    if (option == "--max-items") maxItems = std::atoi(argv[i + 1]);
    if (option == "--reference-parse") referenceParse = argv[i + 1];
    if (option == "--newsboat") newsboat = argv[i + 1];
  }

  auto* control = static_cast<ServerControl*>(mmap(
      nullptr, sizeof(ServerControl), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (control) ServerControl();
  pid_t serverPid = -1;
  std::vector<std::string> urls;
  if (urlsFile.empty()) {
    const std::vector<std::string> names = FeedFiles(corpus);
    int ports[2];
    if (pipe(ports) != 0) return 1;
    std::fflush(stdout);
    serverPid = fork();
    if (serverPid == 0) ServeCorpus(corpus, names, control, ports[1]);
    int port = 0;
    if (read(ports[0], &port, sizeof(port)) != sizeof(port)) return 1;
    for (const std::string& name : names) {
      urls.push_back("http://127.0.0.1:" + std::to_string(port) + "/" + name);
    }
  } else {
    std::ifstream list(urlsFile);
    for (std::string line; std::getline(list, line);) {
      if (!line.empty()) urls.push_back(line);
    }
  }
  if (urls.empty()) {
    std::fprintf(stderr, "no feeds to serve\n");
    return 1;
  }

  const std::string home = std::filesystem::temp_directory_path().string() + "/gp-update-bench-" +
                           std::to_string(getpid()) + "/";
  ChannelTree tree;
  ChannelTreeNode& group = tree.AddGroup("bench", true);
  for (size_t i = 0; i < urls.size(); ++i) {
    ChannelEntry entry;
    entry.strName = "feed " + std::to_string(i);
    entry.strLink = urls[i];
    entry.nMaxNewsNum = maxItems;
    tree.AddChannel(entry, &group);
  }
  SaveChannelTree(tree, home + "config.xml");

  std::printf("%zu channels, cli %s\n", urls.size(), cli.c_str());
  const Measure first = RunUpdate(cli, home);
  Print("first", first);
  if (!referenceParse.empty()) {
    const Measure parse = RunReferenceParse(referenceParse, corpus, FeedFiles(corpus));
    std::printf(
        "reference parse (one core) %7.2f s  cpu %6.2f s  (first %.2fx; first's cpu / "
        "wall %.1f)\n",
        parse.seconds, parse.cpuSeconds, first.seconds / parse.seconds,
        first.cpuSeconds / first.seconds);
  }
  if (!newsboat.empty()) {
    const Measure reload = RunNewsboat(newsboat, urls, home + "newsboat");
    std::printf("newsboat first reload %7.2f s  peak %6.1f MB  exit %d  (first %.2fx)\n",
                reload.seconds, reload.peakMb, reload.exitCode, first.seconds / reload.seconds);
  }
  const Measure second = RunUpdate(cli, home);
  Print("second", second);
  if (!urlsFile.empty()) {
    const Measure curl = RunCurl(urls);
    std::printf("curl -s -Z --parallel-max 6 over the same addresses %7.2f s  (ours %.2fx)\n",
                curl.seconds, second.seconds / curl.seconds);
    // All 304 when the server answers conditional requests.
    Print("again", RunUpdate(cli, home));
  } else {
    char label[32];
    std::snprintf(label, sizeof(label), "+%dms", latencyMs);
    control->delayMs.store(latencyMs);
    Print(label, RunUpdate(cli, home));
    control->delayMs.store(0);
    control->etags.store(true);
    Print("etag", RunUpdate(cli, home));
    Print("304", RunUpdate(cli, home));
    std::snprintf(label, sizeof(label), "304+%dms", latencyMs);
    control->delayMs.store(latencyMs);
    Print(label, RunUpdate(cli, home));
  }
  if (serverPid > 0) {
    kill(serverPid, SIGKILL);
    waitpid(serverPid, nullptr, 0);
  }
  std::filesystem::remove_all(home);
  return 0;
}
