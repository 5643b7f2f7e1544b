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

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(20, std::atoi(argv[1])) : 1000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the reader itself starts its engine.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  setenv("QT_QUICK_BACKEND", "software", 0);
  setenv("QT_XCB_GL_INTEGRATION", "none", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --renderer-process-limit=1", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  char pattern[] = "/tmp/gp-page-bench-XXXXXX";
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
      times.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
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
