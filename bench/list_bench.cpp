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

#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "support/memory_profile.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

namespace {

class SilentMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString&, Icon, Buttons, Answer answer) override { return answer; }
};

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A channel's document with `count` items of Chinese titles and authors, dated in a
// shuffled order so the sort has work to do, a third of them read.
CRssDoc MakeDoc(const std::string& url, int count) {
  CRssDoc doc;
  doc.m_strUrl = url;
  doc.SetMaxItems(count);
  for (int i = 0; i < count; ++i) {
    const int n = (i * 7919) % count;
    RssItem item;
    item.m_strTitle = Utf8ToAnsi("第" + std::to_string(n) + "条新闻：砾舟阅读器的测试标题", true);
    item.m_strAuthor = Utf8ToAnsi("作者" + std::to_string(n % 37), true);
    item.m_strLink = "http://example.com/item/" + std::to_string(n);
    item.m_strDescription = Utf8ToAnsi("<p>摘要</p>", true);
    char date[64];
    std::snprintf(date, sizeof date, "%02d %s 2023 %02d:%02d:00 GMT", 1 + n % 28, kMonths[n % 12],
                  n % 24, n % 60);
    item.m_strPubDate = date;
    item.m_bRead = i % 3 == 0;
    doc.AddItem(item);
  }
  return doc;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  char pattern[] = "/tmp/gp-list-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string home = std::string(pattern) + "/";
  SetAppDirOverride(home);
  QApplication app(argc, argv);
  int status = 0;
  {
    const std::string url = "http://127.0.0.1:9/bench.xml";
    EnsureDirectory(GetDataDir());
    if (!MakeDoc(url, count).Save().empty()) return 1;
    ChannelTree tree;
    ChannelTreeNode& group = tree.AddGroup(Utf8ToAnsi("频道组", true), true);
    ChannelEntry entry;
    entry.strName = Utf8ToAnsi("基准", true);
    entry.strLink = url;
    entry.nMaxNewsNum = count;
    tree.AddChannel(entry, &group);
    SaveChannelTree(tree, ChannelTreePath());

    MemoryProfile profile;
    profile.values["Config/UpdateAll"] = 0;
    AppSettings settings;
    SilentMessageBox messages;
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
      selectTimes.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
      start = std::chrono::steady_clock::now();
      frame.FillItemList(frame.m_curDoc);  // the list alone
      fillTimes.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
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
