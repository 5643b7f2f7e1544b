#pragma once

// The reading tests' main frame: a state folder with three channels, a profile, recording
// browsers and message boxes, and helpers that look at what the frame shows.

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QLabel>
#include <QTest>

#include "chrome/message_box.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "shell/item_page.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/read_flag_save.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/memory_profile.h"
#include "support/temp_dir.h"
#include "views/browser_view.h"
#include "views/gleanpost_view.h"
#include "views/sort_header_view.h"
#include "views/tree_view_ex.h"

namespace reading_fixture {

inline std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

class SilentMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString& text, Icon, Buttons, Answer defaultAnswer) override {
    texts << text;
    return defaultAnswer;
  }
  QStringList texts;
};

// Records what the frame asks of a browser.
class FakeBrowser : public BrowserView {
 public:
  void NavigateUrl(const QString& url) override { urls << url; }
  void ActivateWindow() override { ++activations; }
  QStringList urls;
  int activations = 0;
};

inline RssItem Item(const char* title, const char* date, const char* link, int read,
                    const char* description = "", const char* author = "",
                    const char* comments = "") {
  RssItem item;
  item.m_strTitle = Cp(title);
  item.m_strPubDate = date;
  item.m_strLink = link;
  item.m_bRead = read;
  item.m_strDescription = Cp(description);
  item.m_strAuthor = Cp(author);
  item.m_strComments = comments;
  return item;
}

// Channel 要闻: five items, newest first 1, 2, 0, 3, 4; only 0 is read.
inline std::vector<RssItem> NewsItems() {
  return {Item("旧闻", "Mon, 01 Jan 2024 08:00:00 GMT", "http://example.com/0", 1, "<b>旧</b>"),
          Item("AUTHOR TIME", "Wed, 03 Jan 2024 08:00:00 GMT", "http://example.com/1", 0,
               "<p>正文</p>", "张三", "http://example.com/c/1"),
          Item("无摘要", "Tue, 02 Jan 2024 08:00:00 GMT", "http://example.com/2", 0),
          Item("脚本", "Sat, 30 Dec 2023 08:00:00 GMT", "javascript:alert(1)", 0),
          Item("本地", "Fri, 29 Dec 2023 08:00:00 GMT", "file:///etc/passwd", 0)};
}

// Channel 科技: five unread items b0 .. b4, b0 the newest, so rows 0 .. 4 hold b0 .. b4.
inline std::vector<RssItem> TechItems() {
  std::vector<RssItem> items;
  for (int i = 0; i < 5; ++i) {
    const std::string date = "0" + std::to_string(9 - i) + " Jan 2024 08:00:00 GMT";
    const std::string link = "http://example.com/b/" + std::to_string(i);
    items.push_back(Item(("b" + std::to_string(i)).c_str(), date.c_str(), link.c_str(), 0));
  }
  return items;
}

inline std::string MakeRuntimeDir(const TempDir& dir) {
  const std::string path = dir.Path() + "run";
  mkdir(path.c_str(), 0700);
  return path;
}

// Waits for `condition` without delivering any event, so the workers' messages stay queued.
template <typename Condition>
inline bool WaitWithoutEvents(Condition condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A state folder, a private page folder, a profile and two recording browsers of its own.
// The tree: 新闻 (open) with 要闻 (0) and 科技 (1); 书架 (open) with 图书 (2), whose feed
// names 墨沃图书 as its publisher.
struct ReadingFixture {
  TempDir dir;
  EnvGuard home{"GLEANPOST_HOME", dir.Path()};
  EnvGuard runtime{"XDG_RUNTIME_DIR", MakeRuntimeDir(dir)};
  TzGuard tz{"UTC"};
  MemoryProfile profile;
  AppSettings settings;
  SilentMessageBox messages;
  FakeBrowser pane;
  FakeBrowser window;
  std::unique_ptr<CMainFrame> frame;
  std::string news = "http://127.0.0.1:9/news.xml";
  std::string tech = "http://127.0.0.1:9/tech.xml";
  std::string books = "http://127.0.0.1:9/books.xml";

  ReadingFixture() { profile.values["Config/UpdateAll"] = 0; }

  void WriteDoc(const std::string& url, const std::vector<RssItem>& items,
                const std::string& webMaster = std::string()) {
    CRssDoc doc;
    doc.m_strUrl = url;
    doc.m_info.m_strWebMaster = webMaster;
    for (const RssItem& item : items)
      doc.AddItem(item);
    QVERIFY(doc.Save().empty());
  }
  void WriteChannels() {
    EnsureDirectory(GetDataDir());
    ChannelTree tree;
    ChannelTreeNode& group = tree.AddGroup(Cp("新闻"), true);
    ChannelEntry entry;
    entry.strName = Cp("要闻");
    entry.strLink = news;
    tree.AddChannel(entry, &group);
    entry.strName = Cp("科技");
    entry.strLink = tech;
    tree.AddChannel(entry, &group);
    ChannelTreeNode& shelf = tree.AddGroup(Cp("书架"), true);
    entry.strName = Cp("图书");
    entry.strLink = books;
    tree.AddChannel(entry, &shelf);
    QVERIFY(SaveChannelTree(tree, ChannelTreePath()));
    WriteDoc(news, NewsItems());
    WriteDoc(tech, TechItems());
    WriteDoc(books,
             {Item("c0", "01 Jan 2024 08:00:00 GMT", "http://example.com/c0", 0),
              Item("c1", "03 Jan 2024 08:00:00 GMT", "http://example.com/c1", 0),
              Item("c2", "02 Jan 2024 08:00:00 GMT", "http://example.com/c2", 0)},
             Cp("墨沃图书"));
  }
  void Create() {
    frame = std::make_unique<CMainFrame>(settings, profile, messages);
    frame->LoadFrameState();
    QVERIFY(frame->Create());
    frame->SetBrowsers(&pane, &window);
    frame->show();
  }
  void CreateWithChannels() {
    WriteChannels();
    Create();
  }

  CTreeViewEx* Tree() { return frame->GetTreeView(); }
  CGleanpostView* List() { return frame->GetListView(); }
  void SelectChannel(int index) { Tree()->setCurrentItem(Tree()->NodeOf(index)); }
  QString Label(int index) { return Tree()->NodeOf(index)->text(0); }
  QString Status() { return frame->findChild<QLabel*>(QStringLiteral("statusText"))->text(); }
  int RowOf(int position) {
    for (int row = 0; row < List()->RowCount(); ++row)
      if (List()->RowData(row) == CGleanpostView::CurrentDocumentRowData(position)) return row;
    return -1;
  }
  QStringList Titles() {
    QStringList titles;
    for (int row = 0; row < List()->RowCount(); ++row)
      titles << ToQString(List()->RowText(row, 1));
    return titles;
  }
  CRssDoc Stored(const std::string& url) {
    CRssDoc doc;
    doc.ReadDataFile(DataFilePath(url));
    return doc;
  }
  bool Checked(int command) { return frame->Action(command)->isChecked(); }
  std::string PagePath() { return GetPrivateTempDir() + kItemPageFileName; }
};

// A feed of `items` items i0, i1 ... whose links are http://example.com/0, 1 ...
inline std::string NumberedFeed(int items) {
  std::string feed = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>n</title>";
  for (int i = 0; i < items; ++i)
    feed += "<item><title>i" + std::to_string(i) + "</title><link>http://example.com/" +
            std::to_string(i) + "</link></item>";
  return feed + "</channel></rss>";
}

// 要闻 at `server`, which serves five items, while its data file holds the first three. Before
// the frame is made.
template <typename Fixture>
void ServeNewsWithTwoMore(Fixture& f, HttpTestServer& server) {
  f.news = server.Url("/news.xml");
  HttpTestServer::Response response;
  response.body = NumberedFeed(5);
  server.Serve("/news.xml", response);
  f.WriteChannels();
  std::vector<RssItem> stored = NewsItems();
  stored.resize(3);
  f.WriteDoc(f.news, stored);
}

// With 要闻 shown: an update of it downloads, waits for the data file, then merges the two new
// items into it and waits to tell the window (no event is delivered meanwhile).
template <typename Fixture>
void MergeBehindTheWindow(Fixture& f, HttpTestServer& server) {
  {
    DataFileLock hold(DataFilePath(f.news));
    f.frame->Action(cmd::kUpdateChannel)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(server.Hits("/news.xml") == 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(CTreeViewEx::NodeImage(f.Tree()->NodeOf(0)), 3, 10000);
  }
  QVERIFY(WaitWithoutEvents([&] { return f.Stored(f.news).GetItemCount() == 5; }));
}

}  // namespace reading_fixture
