// Window update benchmark: how the user-interface thread and the memory of the reader's window
// fare during "全部更新" of a folder of feeds served on 127.0.0.1, in the phases update_bench has
// (first: from an empty store; second: every item stored; the second again with each answer
// delayed), then five more in a row without the delay, to show whether the window grows from
// one update to the next. The item pane shows its start page in the web engine during the
// first (the pane draws it without the engine at start; once any page has been read the engine
// stays, which is the window's heavier case) and an item's page from the second on.
//
//   ui_update_bench CORPUS_DIR [--latency-ms N] [--groups N]
//
// One process holds a real CMainFrame, shown, on a generated state folder with one channel per
// feed_*.xml in --groups groups. A 10 ms timer on the user-interface thread records how late
// each of its ticks comes; the command's action is triggered and the event loop runs until
// neither worker slot is busy and the finished message has been handled. Each phase prints the
// largest and the 99th-percentile lateness, the ticks later than 50 ms, the update's wall time,
// the items stored, and the process's peak resident memory (VmHWM, reset before each phase
// through /proc/self/clear_refs) beside the reader's budget of 150 MB, and the resident size
// once the update has ended. The allocator is set up as the reader's main sets it (last, over
// the window benchmarks' own settings). The platform is
// offscreen unless QT_QPA_PLATFORM says otherwise (e.g. xcb under xvfb-run).
//
// The feeds are served by a loopback server in a process of its own, forked before Qt starts
// any thread, so that the measured memory is the window's alone.

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "bench_window_support.h"
#include "chrome/message_box.h"
#include "platform/allocator_settings.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_profile.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "support/http_test_server.h"
#include "views/gleanpost_view.h"
#include "views/html_frame.h"
#include "views/html_view_ex.h"
#include "views/tree_view_ex.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTickMs = 10;
constexpr int kStallMs = 50;
constexpr int kGiveUpSeconds = 600;

// No modal loop may stop the measurement; what would have been shown is counted.
class CountingMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString&, Icon, Buttons, Answer defaultAnswer) override {
    ++shown;
    return defaultAnswer;
  }
  int shown = 0;
};

struct Phase {
  double seconds = 0;
  double maxLateMs = 0;
  double p99LateMs = 0;
  int stalls = 0;  // ticks later than kStallMs
  long ticks = 0;
  long items = 0;
  double peakMb = 0;
  double endMb = 0;  // resident once the update has ended
  bool finished = false;
};

constexpr double kBudgetMb = 150;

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

// Serves every feed of the folder until killed; the answer delay is read from `delay` at each
// request. Writes the port to `portPipe` once it listens.
[[noreturn]] void ServeCorpus(const std::string& corpus, const std::vector<std::string>& names,
                              std::atomic<int>* delay, int portPipe) {
  HttpTestServer server;
  for (const std::string& name : names) {
    HttpTestServer::Response r;
    r.body = ReadAll(corpus + "/" + name);
    r.headers = {{"Content-Type", "application/rss+xml"}};
    server.Serve("/" + name, HttpTestServer::Generator([r, delay] {
                   HttpTestServer::Response answer = r;
                   answer.delayMs = delay->load();
                   return answer;
                 }));
  }
  const int port = server.Port();
  if (write(portPipe, &port, sizeof(port)) != sizeof(port)) _exit(1);
  for (;;)
    pause();
}

double StatusMb(const char* key) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(key) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
  }
  return 0;
}

// Sets VmHWM back to the present VmRSS, so each phase reports its own peak.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

Phase RunUpdateAll(CMainFrame& frame) {
  ResetPeakMemory();
  Phase phase;
  std::vector<double> lateMs;
  QEventLoop loop;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(kTickMs);
  const Clock::time_point start = Clock::now();
  Clock::time_point previous = start;
  bool started = false;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    lateMs.push_back(
        std::max(0.0, std::chrono::duration<double, std::milli>(now - previous).count() - kTickMs));
    previous = now;
    UpdateController& updates = frame.Updates();
    const bool done = started && !updates.AnyBusy() && updates.m_bUpdating == 0;
    if (done || now - start > std::chrono::seconds(kGiveUpSeconds)) {
      phase.finished = done;
      phase.seconds = std::chrono::duration<double>(now - start).count();
      loop.quit();
    }
  });
  ticker.start();
  // Triggered from inside the loop, so the first tick's lateness includes the command's own work.
  QTimer::singleShot(0, &frame, [&] {
    frame.Action(cmd::kUpdateAll)->trigger();
    started = true;
  });
  loop.exec();
  ticker.stop();

  phase.peakMb = StatusMb("VmHWM");
  phase.endMb = StatusMb("VmRSS");
  phase.ticks = static_cast<long>(lateMs.size());
  if (!lateMs.empty()) {
    phase.stalls = static_cast<int>(
        std::count_if(lateMs.begin(), lateMs.end(), [](double ms) { return ms > kStallMs; }));
    std::sort(lateMs.begin(), lateMs.end());
    phase.maxLateMs = lateMs.back();
    phase.p99LateMs = lateMs[std::min(lateMs.size() - 1, lateMs.size() * 99 / 100)];
  }
  for (const ChannelEntry& entry : frame.GetTreeView()->m_entries)
    phase.items += entry.nAllNewsNum;
  return phase;
}

void Print(const char* label, const Phase& p) {
  std::printf(
      "%-8s %7.2f s  ui late max %6.1f ms  p99 %5.1f ms  >%dms %3d of %ld ticks  items %6ld  "
      "peak %6.1f MB (%.2fx budget)  after %6.1f MB%s\n",
      label, p.seconds, p.maxLateMs, p.p99LateMs, kStallMs, p.stalls, p.ticks, p.items, p.peakMb,
      p.peakMb / kBudgetMb, p.endMb, p.finished ? "" : "  (did not finish)");
  std::fflush(stdout);
}

// Waits for the item pane's page to have loaded, for at most 20 seconds; false if it did not.
bool WaitForPage(CHtmlViewEx* view, const std::function<void()>& show) {
  QEventLoop loaded;
  bool finished = false;
  const auto connection = QObject::connect(view, &QWebEngineView::loadFinished, &loaded, [&] {
    finished = true;
    loaded.quit();
  });
  QTimer::singleShot(20000, &loaded, &QEventLoop::quit);
  show();
  if (!finished) loaded.exec();
  QObject::disconnect(connection);
  return finished;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_update_bench CORPUS_DIR [--latency-ms N] [--groups N]\n");
    return 2;
  }
  const std::string corpus = argv[1];
  int latencyMs = 50;
  int groups = 10;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--latency-ms") latencyMs = std::atoi(argv[i + 1]);
    if (option == "--groups") groups = std::max(1, std::atoi(argv[i + 1]));
  }
  const std::vector<std::string> names = FeedFiles(corpus);
  if (names.empty()) {
    std::fprintf(stderr, "no feed_*.xml in %s\n", corpus.c_str());
    return 1;
  }

  // The server first, while this process has one thread; the delay lives in shared memory.
  auto* delay =
      static_cast<std::atomic<int>*>(mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                                          MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (delay) std::atomic<int>(0);
  int ports[2];
  if (pipe(ports) != 0) return 1;
  std::fflush(stdout);
  const pid_t serverPid = fork();
  if (serverPid == 0) ServeCorpus(corpus, names, delay, ports[1]);
  int port = 0;
  if (read(ports[0], &port, sizeof(port)) != sizeof(port)) return 1;

  // The reader talks only to this server; no proxy may stand in between.
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    unsetenv(name);
  setenv("no_proxy", "*", 1);
  bench::PrepareWindowEnvironment();
  // After the window benchmarks' own allocator settings, so that the reader's hold.
  UseUpdateAllocatorSettings();

  const std::string home = std::filesystem::temp_directory_path().string() +
                           "/gp-ui-update-bench-" + std::to_string(getpid()) + "/";
  SetAppDirOverride(home);
  ChannelTree tree;
  for (int g = 0; g < groups; ++g)
    tree.AddGroup("group " + std::to_string(g + 1), true);
  for (size_t i = 0; i < names.size(); ++i) {
    ChannelEntry entry;
    entry.strName = names[i];
    entry.strLink = "http://127.0.0.1:" + std::to_string(port) + "/" + names[i];
    // The groups are all made, so tree.roots no longer moves.
    tree.AddChannel(entry, &tree.roots[i % static_cast<size_t>(groups)]);
  }
  SaveChannelTree(tree, home + "config.xml");
  const std::string profileFile = home + "Gleanpost.conf";
  std::ofstream(profileFile) << "[Config]\nUpdateAll=0\n";

  int exitCode = 0;
  {
    QApplication app(argc, argv);
    QtProfile profile(profileFile);
    AppSettings settings;
    CountingMessageBox messages;
    CMainFrame frame(settings, profile, messages);
    const FramePlacement placement = frame.LoadFrameState();
    if (!frame.Create()) {
      std::fprintf(stderr, "the main frame could not be made\n");
      exitCode = 1;
    } else {
      CHtmlFrame* pane = frame.GetItemPane();
      CHtmlViewEx* view = pane->GetActiveView();
      const QString startPage =
          QStringLiteral("file://") + QString::fromStdString(GetPrivateTempDir()) + "intro.html";
      if (!WaitForPage(view, [&] {
            frame.ShowWithPlacement(placement);
            pane->NavigateUrl(startPage);
          }))
        std::printf("the start page did not load\n");
      QEventLoop settle;  // let the first paint and the start-up work pass before measuring
      QTimer::singleShot(500, &settle, &QEventLoop::quit);
      settle.exec();
      std::printf("%zu channels in %d groups, platform %s, window rss %.1f MB before updating\n",
                  names.size(), groups, qPrintable(QGuiApplication::platformName()),
                  StatusMb("VmRSS"));
      Print("first", RunUpdateAll(frame));
      const bool page = WaitForPage(view, [&] {
        frame.GetTreeView()->setCurrentItem(frame.GetTreeView()->NodeOf(0));
        QApplication::processEvents();
        frame.GetListView()->SelectRow(0);
      });
      std::printf("item page %s, window rss %.1f MB\n", page ? "shown" : "did not load",
                  StatusMb("VmRSS"));
      Print("second", RunUpdateAll(frame));
      delay->store(latencyMs);
      char label[32];
      std::snprintf(label, sizeof(label), "+%dms", latencyMs);
      Print(label, RunUpdateAll(frame));
      delay->store(0);
      std::vector<Phase> row;
      for (int i = 1; i <= 5; ++i) {
        std::snprintf(label, sizeof(label), "again %d", i);
        row.push_back(RunUpdateAll(frame));
        Print(label, row.back());
      }
      std::printf("five in a row: the last ends at %.3fx the first (budget 1.05x)\n",
                  row.back().endMb / row.front().endMb);
      if (messages.shown > 0) std::printf("message boxes asked for: %d\n", messages.shown);
    }
  }
  kill(serverPid, SIGKILL);
  waitpid(serverPid, nullptr, 0);
  std::filesystem::remove_all(home);
  return exitCode;
}
