// Selecting a channel of 1,000 stored items: its data file read, the list filled and sorted
// (newest first), the label recounted and the status text set. Runs the real main frame
// offscreen in a state folder of its own and prints the times of several selections.
//
//   list_bench [items]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QTreeWidgetItem>

#include "bench_window_support.h"
#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "support/memory_profile.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  bench::PrepareWindowEnvironment();
  char pattern[] = "/tmp/gp-list-bench-XXXXXX";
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
    frame.show();
    QApplication::processEvents();

    CTreeViewEx* treeView = frame.GetTreeView();
    QTreeWidgetItem* groupNode = treeView->topLevelItem(0);
    QTreeWidgetItem* channelNode = treeView->NodeOf(0);
    std::vector<double> selectTimes;
    std::vector<double> fillTimes;
    for (int round = 0; round < 10; ++round) {
      treeView->setCurrentItem(groupNode);
      QApplication::processEvents();
      auto start = std::chrono::steady_clock::now();
      treeView->setCurrentItem(channelNode);  // load, fill, sort, recount, status text
      selectTimes.push_back(bench::Milliseconds(std::chrono::steady_clock::now() - start));
      start = std::chrono::steady_clock::now();
      frame.FillItemList(frame.m_curDoc);  // the list alone
      fillTimes.push_back(bench::Milliseconds(std::chrono::steady_clock::now() - start));
      QApplication::processEvents();  // and paint it
    }
    if (frame.GetListView()->RowCount() != count) status = 1;
    std::sort(selectTimes.begin(), selectTimes.end());
    std::sort(fillTimes.begin(), fillTimes.end());
    std::printf(
        "select a channel of %d items (data file read, list filled and sorted): "
        "median %.2f ms, best %.2f ms, worst %.2f ms (target under 50 ms)\n",
        count, selectTimes[selectTimes.size() / 2], selectTimes.front(), selectTimes.back());
    std::printf("fill and sort the list alone: median %.2f ms, best %.2f ms\n",
                fillTimes[fillTimes.size() / 2], fillTimes.front());
  }
  std::filesystem::remove_all(home);
  return status;
}
