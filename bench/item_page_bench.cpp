// Selecting an item: its page written from the template, shown by the item pane's web engine
// (to loadFinished, the engine's own paint included), the item marked read and saved. Runs the
// real main frame offscreen (or on the display QT_QPA_PLATFORM names) in a state folder of its
// own, prints the times of 20 selections and the memory of the main process and of its whole
// process tree once idle.
//
//   item_page_bench [items]

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidgetItem>

#include "bench_window_support.h"
#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "support/memory_profile.h"
#include "views/gleanpost_view.h"
#include "views/html_frame.h"
#include "views/html_view_ex.h"
#include "views/tree_view_ex.h"

namespace {

// Resident and proportional memory in kB, of one process or summed over it and its children.
long ProcValue(const std::string& file, const char* key) {
  std::FILE* f = std::fopen(file.c_str(), "r");
  if (!f) return 0;
  char line[256];
  long value = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, std::strlen(key)) == 0) value = std::atol(line + std::strlen(key));
  }
  std::fclose(f);
  return value;
}

void TreeMemory(long pid, long& rss, long& pss, int& processes) {
  rss += ProcValue("/proc/" + std::to_string(pid) + "/status", "VmRSS:");
  pss += ProcValue("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss:");
  ++processes;
  for (const QString& task : QDir("/proc/" + QString::number(pid) + "/task")
                                 .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    std::FILE* f = std::fopen(
        ("/proc/" + std::to_string(pid) + "/task/" + task.toStdString() + "/children").c_str(),
        "r");
    if (!f) continue;
    long child;
    while (std::fscanf(f, "%ld", &child) == 1)
      TreeMemory(child, rss, pss, processes);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(20, std::atoi(argv[1])) : 1000;
  bench::PrepareWindowEnvironment();
  char pattern[] = "/tmp/gp-page-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string home = std::string(pattern) + "/";
  SetAppDirOverride(home);
  QApplication app(argc, argv);
  int status = 0;
  {
    if (!bench::MakeOneChannelHome("http://127.0.0.1:9/bench.xml", count)) return 1;

    MemoryProfile profile;
    profile.values["Config/UpdateAll"] = 0;
    AppSettings settings;
    bench::SilentMessageBox messages;
    CMainFrame frame(settings, profile, messages);
    frame.LoadFrameState();
    if (!frame.Create()) return 1;
    frame.resize(1280, 900);
    frame.show();
    CHtmlViewEx* view = frame.GetItemPane()->GetActiveView();
    // The start page first, so the engine is up before anything is measured.
    QEventLoop wait;
    QObject::connect(view, &QWebEngineView::loadFinished, &wait, &QEventLoop::quit);
    QTimer::singleShot(20000, &wait, &QEventLoop::quit);
    wait.exec();
    frame.GetTreeView()->setCurrentItem(frame.GetTreeView()->NodeOf(0));
    QApplication::processEvents();

    std::vector<double> times;
    for (int row = 0; row < 20; ++row) {
      QEventLoop loaded;
      bool finished = false;
      auto connection = QObject::connect(view, &QWebEngineView::loadFinished, &loaded, [&] {
        finished = true;
        loaded.quit();
      });
      QTimer::singleShot(10000, &loaded, &QEventLoop::quit);
      const auto start = std::chrono::steady_clock::now();
      frame.GetListView()->SelectRow(row);  // page written, shown, item marked read and saved
      if (!finished) loaded.exec();
      times.push_back(bench::Milliseconds(std::chrono::steady_clock::now() - start));
      QObject::disconnect(connection);
      if (!finished) status = 1;
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "select an item (page written, loaded by the engine, item saved): median %.1f ms, "
        "best %.1f ms, worst %.1f ms (target under 150 ms)\n",
        times[times.size() / 2], times.front(), times.back());
    QTimer::singleShot(3000, &app, &QApplication::quit);  // idle a while
    app.exec();
    long treeRss = 0, treePss = 0;
    int processes = 0;
    TreeMemory(getpid(), treeRss, treePss, processes);
    const long mainRss = ProcValue("/proc/self/status", "VmRSS:");
    const long mainPss = ProcValue("/proc/self/smaps_rollup", "Pss:");
    std::printf(
        "idle with one page: main process %.1f MB resident (%.1f MB proportional); "
        "%d processes %.1f MB resident, %.1f MB proportional (targets 150 MB and 250 MB)\n",
        mainRss / 1024.0, mainPss / 1024.0, processes, treeRss / 1024.0, treePss / 1024.0);
  }
  std::filesystem::remove_all(home);
  return status;
}
