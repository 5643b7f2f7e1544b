// Selecting an item: its page written from the template, shown by the item pane's web engine
// (to loadFinished, the engine's own paint included), the item marked read and saved. Runs the
// real main frame offscreen (or on the display QT_QPA_PLATFORM names) in a state folder of its
// own, prints the times of 20 selections and the memory of the main process and of its whole
// process tree once idle: on the start page, after one item page and after them all
// (process_tree_memory.h says what the quiet-machine PSS is).
//
//   item_page_bench [items]

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidgetItem>

#include "bench_window_support.h"
#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "process_tree_memory.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "support/memory_profile.h"
#include "views/gleanpost_view.h"
#include "views/html_frame.h"
#include "views/html_view_ex.h"
#include "views/tree_view_ex.h"

namespace {

// Lets the engine settle (its renderer paints and frees after a page), then measures the tree.
bench::TreeMemory SettledMemory() {
  QEventLoop idle;
  QTimer::singleShot(3000, &idle, &QEventLoop::quit);
  idle.exec();
  return bench::MeasureTree(getpid());
}

void PrintMemory(const char* when, const bench::TreeMemory& m) {
  std::printf("%-26s main %6.1f MB resident; %d processes %6.1f MB resident, PSS %6.1f MB", when,
              bench::Mb(m.rootRssKb), m.processes, bench::Mb(m.rssKb), bench::Mb(m.pssKb));
  if (m.quietPssKb >= 0) std::printf(", quiet-machine PSS %6.1f MB", bench::Mb(m.quietPssKb));
  std::printf("\n");
}

// Selects `row` and waits for its page to be loaded by the engine; the time it took, or -1.
double ShowRow(CMainFrame& frame, CHtmlViewEx* view, int row) {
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
  QObject::disconnect(connection);
  return finished ? bench::Milliseconds(std::chrono::steady_clock::now() - start) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(21, std::atoi(argv[1])) : 1000;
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
    // The start page in the engine first, so the engine is up before anything is measured (the
    // pane draws it without the engine until a page is shown).
    QEventLoop wait;
    QObject::connect(view, &QWebEngineView::loadFinished, &wait, &QEventLoop::quit);
    QTimer::singleShot(20000, &wait, &QEventLoop::quit);
    frame.GetItemPane()->NavigateUrl(QStringLiteral("file://") +
                                     QString::fromStdString(GetPrivateTempDir()) + "intro.html");
    wait.exec();
    const bench::TreeMemory startPage = SettledMemory();
    frame.GetTreeView()->setCurrentItem(frame.GetTreeView()->NodeOf(0));
    QApplication::processEvents();
    if (ShowRow(frame, view, 0) < 0) status = 1;
    const bench::TreeMemory onePage = SettledMemory();

    std::vector<double> times;
    for (int row = 1; row <= 20; ++row) {
      const double ms = ShowRow(frame, view, row);
      if (ms < 0) status = 1;
      times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "select an item (page written, loaded by the engine, item saved): median %.1f ms, "
        "best %.1f ms, worst %.1f ms (target under 150 ms)\n",
        times[times.size() / 2], times.front(), times.back());
    const bench::TreeMemory manyPages = SettledMemory();
    std::printf("memory once idle (targets: main 150 MB, tree 250 MB resident):\n");
    PrintMemory("start page shown", startPage);
    PrintMemory("after one item page", onePage);
    PrintMemory("after 21 item pages", manyPages);
  }
  std::filesystem::remove_all(home);
  return status;
}
