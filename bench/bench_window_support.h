#pragma once

// What the window benchmarks share: a message box that answers by itself, a channel document
// of Chinese items in a shuffled date order, and a state folder holding that one channel.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <malloc.h>

#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/rss_doc.h"
#include "views/web_engine_environment.h"

namespace bench {

// Before QApplication: the web engine of the main frame's browsers as the reader starts it, and
// offscreen unless a display is named.
inline void PrepareWindowEnvironment() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ChooseWebEngineDefaults();
  mallopt(M_ARENA_MAX, 2);  // as the reader does
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

class SilentMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString&, Icon, Buttons, Answer answer) override { return answer; }
};

inline const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A channel's document with `count` items of Chinese titles and authors, dated in a
// shuffled order so the sort has work to do, a third of them read.
inline CRssDoc MakeDoc(const std::string& url, int count) {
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

inline double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Saves a `count`-item channel at `url` and a config.xml naming it in one open group, in the
// state folder already chosen. False when a file could not be written.
inline bool MakeOneChannelHome(const std::string& url, int count) {
  EnsureDirectory(GetDataDir());
  if (!MakeDoc(url, count).Save().empty()) return false;
  ChannelTree tree;
  ChannelTreeNode& group = tree.AddGroup(Utf8ToAnsi("频道组", true), true);
  ChannelEntry entry;
  entry.strName = Utf8ToAnsi("基准", true);
  entry.strLink = url;
  entry.nMaxNewsNum = count;
  tree.AddChannel(entry, &group);
  return SaveChannelTree(tree, ChannelTreePath());
}

}  // namespace bench
