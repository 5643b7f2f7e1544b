// 全部标记为已读 and 下一条未读 over a corpus folder's feeds in the real main frame (offscreen).
// The folder's feed_*.xml are stored as after one update (each parsed and saved with the
// default limit of 500 items) in 10 groups; then:
//   - 全部标记为已读 of every channel: the time until every label is repainted, and how late a
//     10 ms timer on the user-interface thread came meanwhile (the longest stall);
//   - 下一条未读 from the last unread item of one channel to the first of the next: the time
//     until that channel is listed and the item is shown (its page written and handed to the
//     item pane).
//
//   marking_bench CORPUS_DIR [--rounds N]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidgetItem>

#include "bench_window_support.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/read_flag_save.h"
#include "support/memory_profile.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

namespace {

class YesMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString&, Icon, Buttons, Answer) override { return Answer::Yes; }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Stores every feed of the folder as a channel; returns their addresses.
std::vector<std::string> StoreCorpus(const std::string& corpus) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("feed_", 0) == 0 && entry.path().extension() == ".xml") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EnsureDirectory(GetDataDir());
  ChannelTree tree;
  std::vector<std::string> urls;
  const size_t groups = 10;
  const size_t perGroup = (names.size() + groups - 1) / groups;
  for (size_t g = 0; g < groups && g * perGroup < names.size(); ++g) {
    ChannelTreeNode& group = tree.AddGroup(Utf8ToAnsi("组" + std::to_string(g), true), true);
    for (size_t i = g * perGroup; i < std::min(names.size(), (g + 1) * perGroup); ++i) {
      const std::string url = "http://127.0.0.1:9/" + names[i];
      CRssDoc doc;
      if (!doc.Load(url, ReadAll(corpus + "/" + names[i]), 500).empty()) continue;
      doc.Save();
      ChannelEntry entry;
      entry.strName = names[i];
      entry.strLink = url;
      entry.nAllNewsNum = entry.nUnReadNewsNum = doc.GetItemCount();
      tree.AddChannel(entry, &group);
      urls.push_back(url);
    }
  }
  SaveChannelTree(tree, ChannelTreePath());
  return urls;
}

// How late a 10 ms timer comes while it runs: the longest gap between two of its ticks.
class StallMeter {
 public:
  StallMeter() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      worst_ = std::max(worst_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    clock_.start();
    last_ = 0;
    worst_ = 0;
    timer_.start();
  }
  qint64 Stop() {
    timer_.stop();
    return worst_;
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 worst_ = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: marking_bench CORPUS_DIR [--rounds N]\n");
    return 2;
  }
  const std::string corpus = argv[1];
  int rounds = 5;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  bench::PrepareWindowEnvironment();
  char pattern[] = "/tmp/gp-marking-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string home = std::string(pattern) + "/";
  SetAppDirOverride(home);
  QApplication app(argc, argv);
  int status = 0;
  {
    const std::vector<std::string> urls = StoreCorpus(corpus);
    if (urls.size() < 2) return 1;
    MemoryProfile profile;
    profile.values["Config/UpdateAll"] = 0;
    AppSettings settings;
    YesMessageBox messages;
    CMainFrame frame(settings, profile, messages);
    frame.LoadFrameState();
    if (!frame.Create()) return 1;
    frame.show();
    QApplication::processEvents();
    CTreeViewEx* tree = frame.GetTreeView();

    // 全部标记为已读 of every channel, from all unread each round.
    std::vector<double> markTimes;
    qint64 worstStall = 0;
    std::vector<double> storeTimes;
    for (int round = 0; round < rounds; ++round) {
      const auto reset = std::chrono::steady_clock::now();
      for (const std::string& url : urls)
        MarkStoredChannel(url, 0);
      storeTimes.push_back(bench::Milliseconds(std::chrono::steady_clock::now() - reset));
      tree->setCurrentItem(tree->topLevelItem(0));
      for (size_t i = 0; i < urls.size(); ++i) {
        CRssDoc stored;
        stored.ReadDataFile(DataFilePath(urls[i]));
        tree->UpdateChannelCounts(stored);
      }
      QApplication::processEvents();
      StallMeter stalls;
      bool done = false;
      QObject::connect(&frame, &CMainFrame::markingFinished, &frame, [&done] { done = true; });
      const auto start = std::chrono::steady_clock::now();
      stalls.Start();
      frame.Action(cmd::kMarkAllRead)->trigger();
      while (!done)
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      tree->viewport()->repaint();  // the labels painted
      markTimes.push_back(bench::Milliseconds(std::chrono::steady_clock::now() - start));
      worstStall = std::max(worstStall, stalls.Stop());
      QObject::disconnect(&frame, &CMainFrame::markingFinished, &frame, nullptr);
      for (size_t i = 0; i < urls.size(); ++i)
        if (tree->m_entries[i].nUnReadNewsNum != 0) status = 1;
    }
    std::printf(
        "全部标记为已读 over %zu channels: median %.1f ms, best %.1f ms (target under 500 ms); "
        "longest user-interface stall %lld ms (target under 50 ms)\n",
        urls.size(), Median(markTimes), *std::min_element(markTimes.begin(), markTimes.end()),
        static_cast<long long>(worstStall));
    std::printf("the same files changed one after another on one thread: median %.1f ms\n",
                Median(storeTimes));

    // 下一条未读 across channels: every channel has its newest item unread only.
    for (const std::string& url : urls) {
      ChangeStoredReadFlags(url, 500, [](CRssDoc& doc) {
        if (!doc.m_items.empty()) doc.m_items.back().m_bRead = 0;
        return doc.m_items.empty() ? 0 : 1;
      });
      CRssDoc stored;
      stored.ReadDataFile(DataFilePath(url));
      tree->UpdateChannelCounts(stored);
    }
    tree->setCurrentItem(tree->NodeOf(0));
    QApplication::processEvents();
    frame.SelectNextUnread();  // the first channel's unread item
    QApplication::processEvents();
    std::vector<double> nextTimes;
    const int steps = std::min<int>(static_cast<int>(urls.size()) - 1, 20 * rounds);
    for (int step = 0; step < steps; ++step) {
      const auto start = std::chrono::steady_clock::now();
      frame.SelectNextUnread();  // on to the next channel
      nextTimes.push_back(bench::Milliseconds(std::chrono::steady_clock::now() - start));
      QApplication::processEvents();
    }
    std::printf(
        "下一条未读 to the next channel (listed, item shown): median %.1f ms, worst %.1f ms over "
        "%d steps (target under 150 ms)\n",
        Median(nextTimes), *std::max_element(nextTimes.begin(), nextTimes.end()), steps);
  }
  std::filesystem::remove_all(home);
  return status;
}
