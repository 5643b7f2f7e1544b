#include "shell/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <QWebEngineHistory>
#include <QWebEngineProfile>

#include "chrome/bi_splitter_wnd.h"
#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/opml.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/memory_profile.h"
#include "support/temp_dir.h"
#include "views/gleanpost_view.h"
#include "views/html_frame.h"
#include "views/html_view_ex.h"
#include "views/tree_view_ex.h"

namespace {

HttpTestServer::Response Answer(int status, std::string body) {
  HttpTestServer::Response response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

class SilentMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString& text, Icon, Buttons, Answer defaultAnswer) override {
    texts << text;
    return defaultAnswer;
  }
  QStringList texts;
};

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

std::string Feed(int items) {
  std::string xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>";
  for (int i = 0; i < items; ++i)
    xml += "<item><title>i" + std::to_string(i) + "</title><link>http://example.com/" +
           std::to_string(i) + "</link></item>";
  return xml + "</channel></rss>";
}

ChannelEntry Entry(const char* name, const std::string& url) {
  ChannelEntry entry;
  entry.strName = Cp(name);
  entry.strLink = url;
  return entry;
}

}  // namespace

class MainFrameTest : public QObject {
  Q_OBJECT

  // A state folder and profile of its own for every test, with the start-up update off unless a
  // test turns it on.
  struct Fixture {
    TempDir dir;
    EnvGuard home{"GLEANPOST_HOME", dir.Path()};
    MemoryProfile profile;
    AppSettings settings;
    SilentMessageBox messages;
    std::unique_ptr<CMainFrame> frame;

    Fixture() { profile.values["Config/UpdateAll"] = 0; }

    // Two groups: 新闻 (open) with 要闻 and 科技, 博客 (closed) with 博客 and, under the same
    // address as 要闻, 转载.
    void WriteTree(const std::string& newsUrl, const std::string& techUrl) {
      ChannelTree tree;
      ChannelTreeNode& news = tree.AddGroup(Cp("新闻"), true);
      tree.AddChannel(Entry("要闻", newsUrl), &news);
      tree.AddChannel(Entry("科技", techUrl), &news);
      ChannelTreeNode& blogs = tree.AddGroup(Cp("博客"), false);
      tree.AddChannel(Entry("博客", "http://127.0.0.1:9/none.xml"), &blogs);
      tree.AddChannel(Entry("转载", newsUrl), &blogs);
      QVERIFY(SaveChannelTree(tree, ChannelTreePath()));
    }

    void Create() {
      frame = std::make_unique<CMainFrame>(settings, profile, messages);
      frame->LoadFrameState();
      QVERIFY(frame->Create());
      frame->show();
    }

    CTreeViewEx* Tree() { return frame->GetTreeView(); }
    void Send(int msg, intptr_t wParam, intptr_t lParam) {
      FrameMessage message;
      message.msg = msg;
      message.wParam = wParam;
      message.lParam = lParam;
      frame->SendToFrame(std::move(message));
    }
  };

 private slots:
  void firstStartHasTheDefaultLayout() {
    Fixture f;
    const qsizetype engineProfiles = qApp->findChildren<QWebEngineProfile*>().size();
    f.frame = std::make_unique<CMainFrame>(f.settings, f.profile, f.messages);
    const FramePlacement placement = f.frame->LoadFrameState();
    QCOMPARE(placement.showCommand, 3);
    QVERIFY(!placement.hasGeometry);
    QVERIFY(f.frame->Create());
    f.frame->ShowWithPlacement(placement);
    QVERIFY(f.frame->isMaximized());
    QCOMPARE(f.frame->windowTitle(), QStringLiteral("砾舟RSS阅读器"));
    QCOMPARE(f.Tree()->topLevelItemCount(), 0);
    auto* outer = qobject_cast<CBiSplitterWnd*>(f.frame->centralWidget());
    QVERIFY(outer);
    QCOMPARE(outer->GetPosition(), 200);
    auto* right = qobject_cast<CBiSplitterWnd*>(outer->GetPane(1));
    QVERIFY(right);
    QCOMPARE(right->GetPosition(), 150);
    auto* left = qobject_cast<CBiSplitterWnd*>(outer->GetPane(0));
    QVERIFY(left);
    QVERIFY(!left->IsPaneVisible(1));  // the search form starts hidden
    QCOMPARE(left->PaneCaption(1), QStringLiteral("搜索"));
    // The item pane shows its start page without the web engine (not even its profile, which
    // starts the engine's processes): no page has needed it yet.
    QVERIFY(f.frame->GetItemPane()->IsStartPageShown());
    QVERIFY(!f.frame->GetItemPane()->HasWebView());
    QCOMPARE(qApp->findChildren<QWebEngineProfile*>().size(), engineProfiles);
    QCOMPARE(f.frame->findChild<QLabel*>(QStringLiteral("statusText"))->text(),
             QStringLiteral("就绪"));
    // The list's columns: the saved defaults, the time column wide enough for a whole date.
    CGleanpostView* list = f.frame->GetListView();
    QCOMPARE(list->ColumnWidth(0), 25);
    QCOMPARE(list->ColumnWidth(1), 450);
    QVERIFY(list->ColumnWidth(2) >=
            list->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/21 10:00")));
    QCOMPARE(list->ColumnWidth(3), 200);

    // Menu 128 and toolbar 128, entry by entry (0: a separator), with their keys.
    const auto entries = [](const QList<QAction*>& actions) {
      QStringList out;
      for (const QAction* a : actions)
        out << (a->isSeparator()
                    ? QStringLiteral("-")
                    : a->text() +
                          (a->shortcut().isEmpty() ? QString() : "\t" + a->shortcut().toString()));
      return out;
    };
    const QList<QAction*> menus = f.frame->menuBar()->actions();
    QCOMPARE(entries(menus), (QStringList{"新建(&N)", "查看(&V)", "精彩推荐(&R)", "帮助(&H)"}));
    QCOMPARE(entries(menus[0]->menu()->actions()),
             (QStringList{"添加频道(&C)\tF5", "新增频道组(&F)\tF6", "导入OPML(&I)...",
                          "导出OPML(&E)...", "同步账户(&S)...", "-", "退出(&X)"}));
    QCOMPARE(entries(menus[1]->menu()->actions()),
             (QStringList{"全部更新(&U)", "频道属性(&A)...", "删除(&D)", "搜索(&F)\tF3", "-",
                          "全部标记为已读(&K)", "下一条未读(&N)", "只显示未读(&W)", "-",
                          "排序方式(&B)", "-", "工具栏(&T)", "状态栏(&S)"}));
    QCOMPARE(entries(menus[3]->menu()->actions()),
             (QStringList{"帮助(&P)", "关于砾舟RSS阅读器(&A)..."}));
    auto* toolBar = f.frame->findChild<QToolBar*>(QStringLiteral("toolbar59392"));
    QVERIFY(toolBar);
    QList<int> buttons;
    for (const QAction* a : toolBar->actions())
      buttons << (a->isSeparator() ? 0 : a->data().toInt());
    QCOMPARE(buttons, (QList<int>{cmd::kAddChannel, cmd::kNewGroup, cmd::kRecommend, 0,
                                  cmd::kUpdateAll, cmd::kToggleSearch, cmd::kDelete,
                                  cmd::kChannelProperties, 0, cmd::kSettings, cmd::kHelp}));

    // Ctrl+N, Ctrl+O and Ctrl+S are taken by the accelerator table and do nothing.
    f.frame->activateWindow();
    for (const Qt::Key key : {Qt::Key_N, Qt::Key_O, Qt::Key_S}) {
      QTest::keyClick(f.frame.get(), key, Qt::ControlModifier);
      QCOMPARE(QApplication::activeModalWidget(), nullptr);
      QCOMPARE(f.Tree()->topLevelItemCount(), 0);
      QVERIFY(f.messages.texts.isEmpty());
    }
  }

  // 1125 marks the channel's node when its group is open and the group's node when it is
  // closed; the end of the update puts back the channel or closed-folder picture.
  void channelUpdatingIcons_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("channelImage");
    QTest::addColumn<int>("groupImage");
    QTest::newRow("open group, begins") << 0 << 0 << 3 << 0;
    QTest::newRow("open group, ends") << 0 << 1 << 2 << 0;
    QTest::newRow("closed group, begins") << 2 << 0 << 2 << 3;
    QTest::newRow("closed group, ends") << 2 << 1 << 2 << 1;
  }
  void channelUpdatingIcons() {
    QFETCH(int, index);
    QFETCH(int, phase);
    QFETCH(int, channelImage);
    QFETCH(int, groupImage);
    Fixture f;
    f.WriteTree("http://127.0.0.1:9/a.xml", "http://127.0.0.1:9/b.xml");
    f.Create();
    if (phase == 1) f.Send(WM_CHANNEL_UPDATING, index, 0);
    f.Send(WM_CHANNEL_UPDATING, index, phase);
    QTreeWidgetItem* node = f.Tree()->NodeOf(index);
    QCOMPARE(CTreeViewEx::NodeImage(node), channelImage);
    QCOMPARE(CTreeViewEx::NodeImage(node->parent()), groupImage);
    QCOMPARE(CTreeViewEx::NodeSelectedImage(node->parent()), groupImage);
  }

  void messagesForUnknownOrDeletedChannelsChangeNothing() {
    Fixture f;
    f.WriteTree("http://127.0.0.1:9/a.xml", "http://127.0.0.1:9/b.xml");
    f.Create();
    f.Tree()->DeleteNode(f.Tree()->NodeOf(1), false);
    f.Send(WM_CHANNEL_UPDATING, 1, 0);
    f.Send(WM_CHANNEL_UPDATING, 99, 0);
    f.Send(WM_CHANNEL_UPDATING, -1, 0);
    f.Send(WM_CHANNEL_UPDATED, 99, 0);
    QCOMPARE(CTreeViewEx::NodeImage(f.Tree()->topLevelItem(0)), 0);
    QCOMPARE(CTreeViewEx::NodeImage(f.Tree()->NodeOf(0)), 2);
  }

  // 1126 relabels every channel with the document's address, in both groups.
  void channelDocRelabelsEveryChannelOfTheAddress() {
    Fixture f;
    f.WriteTree("http://127.0.0.1:9/a.xml", "http://127.0.0.1:9/b.xml");
    f.Create();
    FrameMessage message;
    message.msg = WM_CHANNEL_DOC;
    message.doc = std::make_unique<CRssDoc>();
    message.doc->m_strUrl = "http://127.0.0.1:9/a.xml";
    for (int i = 0; i < 5; ++i) {
      RssItem item;
      item.m_strLink = "http://example.com/" + std::to_string(i);
      item.m_bRead = i < 2;
      message.doc->AddItem(item);
    }
    f.frame->SendToFrame(std::move(message));
    QCOMPARE(f.Tree()->NodeOf(0)->text(0), QStringLiteral("要闻(3/5)"));
    QCOMPARE(f.Tree()->NodeOf(3)->text(0), QStringLiteral("转载(3/5)"));
    QCOMPARE(f.Tree()->NodeOf(1)->text(0), QStringLiteral("科技(0/0)"));
  }

  void updateErrorShowsInTheStatusBar() {
    Fixture f;
    f.Create();
    FrameMessage message;
    message.msg = WM_UPDATE_ERROR;
    message.text = std::make_unique<std::string>(Cp("更新频道\"要闻\"失败！"));
    f.frame->SendToFrame(std::move(message));
    QCOMPARE(f.frame->findChild<QLabel*>(QStringLiteral("statusText"))->text(),
             QStringLiteral("更新频道\"要闻\"失败！"));
  }

  // While a worker started by a command runs, neither update command can start another; the
  // start-up update's worker does not disable them.
  void updateCommandsAreOffWhileACommandWorkerRuns() {
    HttpTestServer server;
    HttpTestServer::Response slow = Answer(200, Feed(3));
    slow.delayMs = 800;
    server.Serve("/a.xml", slow);
    server.Serve("/b.xml", slow);
    Fixture f;
    f.WriteTree(server.Url("/a.xml"), server.Url("/b.xml"));
    f.Create();
    f.Tree()->setCurrentItem(f.Tree()->topLevelItem(0));  // a group: nothing is fetched yet
    f.frame->UpdateCommandUI();
    QAction* all = f.frame->Action(cmd::kUpdateAll);
    QAction* one = f.frame->Action(cmd::kUpdateChannel);
    QVERIFY(all->isEnabled() && one->isEnabled());

    all->trigger();
    QVERIFY(!all->isEnabled());
    QVERIFY(!one->isEnabled());
    one->trigger();  // refused: its slot is busy
    QTRY_VERIFY_WITH_TIMEOUT(all->isEnabled(), 30000);
    QVERIFY(one->isEnabled());
    QCOMPARE(f.Tree()->NodeOf(0)->text(0), QStringLiteral("要闻(3/3)"));
    QCOMPARE(f.Tree()->NodeOf(1)->text(0), QStringLiteral("科技(3/3)"));
    // Every icon is back to its picture.
    QCOMPARE(CTreeViewEx::NodeImage(f.Tree()->NodeOf(0)), 2);
    QCOMPARE(CTreeViewEx::NodeImage(f.Tree()->topLevelItem(1)), 1);
  }

  // A channel with nothing stored yet is never downloaded on the user-interface thread: the
  // selection lists nothing at once and an update of that channel fills the list when it ends.
  void selectingAChannelWithoutDataFileUpdatesItInTheBackground() {
    HttpTestServer server;
    HttpTestServer::Response slow = Answer(200, Feed(3));
    slow.delayMs = 300;
    server.Serve("/a.xml", slow);
    Fixture f;
    f.WriteTree(server.Url("/a.xml"), "http://127.0.0.1:9/b.xml");
    f.Create();
    f.Tree()->setCurrentItem(f.Tree()->NodeOf(0));
    QCOMPARE(f.frame->m_curDoc.GetItemCount(), 0);  // not fetched while the window waited
    QVERIFY(f.frame->Updates().m_hUpdateThread.Busy() || server.Hits("/a.xml") > 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.frame->GetListView()->RowCount(), 3, 20000);
    QCOMPARE(f.frame->m_curDoc.GetItemCount(), 3);
    QCOMPARE(f.Tree()->NodeOf(0)->text(0), QStringLiteral("要闻(3/3)"));
  }

  // A second start asks with 1124/514: a hidden window comes back maximised.
  void trayRestoreShowsTheHiddenWindowMaximised() {
    Fixture f;
    f.Create();
    f.frame->hide();
    f.Send(WM_TRAYNOTIFY, 0, 514);
    QVERIFY(f.frame->isVisible());
    QVERIFY(f.frame->isMaximized());
    f.frame->showNormal();
    f.Send(WM_TRAYNOTIFY, 0, 513);  // another mouse message: nothing
    QVERIFY(!f.frame->isMaximized());
  }

  // A change of the tree reaches config.xml within about a second, without closing.
  void renameIsWrittenSoon() {
    Fixture f;
    f.WriteTree("http://127.0.0.1:9/a.xml", "http://127.0.0.1:9/b.xml");
    f.Create();
    QVERIFY(f.Tree()->EndRename(f.Tree()->topLevelItem(1), QStringLiteral("  随笔  ")));
    QTRY_VERIFY_WITH_TIMEOUT(LoadChannelTree(ChannelTreePath()).roots.size() == 2 &&
                                 LoadChannelTree(ChannelTreePath()).roots[1].name == Cp("随笔"),
                             3000);
  }

  // Closing while a worker runs: the download under way is cancelled, however slow its server,
  // and that channel stays as it was; the counts of the channel merged before, the settings and
  // the geometry are all written.
  void closeCancelsTheDownloadsAndSavesEverything() {
    HttpTestServer server;
    server.Serve("/a.xml", Answer(200, Feed(4)));
    HttpTestServer::Response silent;
    silent.stall = true;  // never answers while the reader waits
    server.Serve("/b.xml", silent);
    Fixture f;
    f.WriteTree(server.Url("/a.xml"), server.Url("/b.xml"));
    f.Create();
    f.frame->Action(cmd::kUpdateAll)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(f.Tree()->NodeOf(0)->text(0).endsWith(QStringLiteral("(4/4)")), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(server.Hits("/b.xml") > 0, 10000);

    f.frame->Action(cmd::kAppExit)->trigger();  // 退出
    QVERIFY(!f.frame->Updates().AnyBusy());
    QVERIFY(!f.frame->isVisible());
    const ChannelTree tree = LoadChannelTree(ChannelTreePath());
    QCOMPARE(int(tree.entries.size()), 4);
    QCOMPARE(tree.entries[0].nAllNewsNum, 4);
    QCOMPARE(tree.entries[0].nUnReadNewsNum, 4);
    QCOMPARE(tree.entries[1].nAllNewsNum, 0);  // cancelled: as it was
    QVERIFY(!FileExists(DataFilePath(server.Url("/b.xml"))));
    QCOMPARE(f.profile.values["Frame/RightSP"], 200);
    QCOMPARE(f.profile.values["Frame/LeftSP"], 150);
    QCOMPARE(f.profile.values["Frame/Col1"], 450);
    QVERIFY(f.profile.values.count("Frame/Status"));
    QCOMPARE(f.profile.values["Config/UpdateAll"], 0);
    f.frame->SaveAndClose();  // a second request changes nothing and does not hang
  }

  void itemPaneMaximizedCollapsesAndRestores() {
    Fixture f;
    f.Create();
    auto* outer = qobject_cast<CBiSplitterWnd*>(f.frame->centralWidget());
    auto* right = qobject_cast<CBiSplitterWnd*>(outer->GetPane(1));
    f.frame->SetItemPaneMaximized(true);
    QVERIFY(outer->IsPaneCollapsed(0) && right->IsPaneCollapsed(0));
    f.frame->SetItemPaneMaximized(true);  // already so: stays
    QVERIFY(outer->IsPaneCollapsed(0) && right->IsPaneCollapsed(0));
    f.frame->SetItemPaneMaximized(false);
    QVERIFY(!outer->IsPaneCollapsed(0) && !right->IsPaneCollapsed(0));
    QCOMPARE(outer->GetPosition(), 200);
  }

  // The separate window is made the first time a link is opened in it. It begins on its start
  // page and goes on to the link, so 后退 leads to the start page; later links reuse it.
  void separateWindowIsMadeWhenALinkFirstOpensInIt() {
    HttpTestServer server;
    for (const char* path : {"/a.html", "/b.html"})
      server.Serve(path, Answer(200, "<p>page</p>"));
    Fixture f;
    f.Create();
    QVERIFY(!f.frame->GetBrowserFrame());
    const std::string a = server.Url("/a.html");
    f.frame->OpenInBrowserWindow(a);
    CHtmlFrame* window = f.frame->GetBrowserFrame();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QWebEngineView* view = window->GetActiveView();
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(QString::fromStdString(a)), 20000);
    QVERIFY(view->history()->canGoBack());
    QCOMPARE(view->history()->backItem().url(),
             QUrl(QString::fromStdString("file://" + GetPrivateTempDir() + "intro.html")));
    const std::string b = server.Url("/b.html");
    f.frame->OpenInBrowserWindow(b);
    QCOMPARE(f.frame->GetBrowserFrame(), window);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(QString::fromStdString(b)), 20000);
  }

  // Links opened before the new window's start page is in: it goes to the last one, and 后退
  // still leads to the start page. An address asking to close the window hides it; the next
  // link shows the same window again. Closing the reader ends the window, and a reader closed
  // without ever making one makes none.
  void separateWindowFollowsTheLastLinkHidesAndEndsWithTheReader() {
    HttpTestServer server;
    for (const char* path : {"/a.html", "/b.html", "/c.html"})
      server.Serve(path, Answer(200, "<p>page</p>"));
    const QUrl intro(QString::fromStdString("file://" + GetPrivateTempDir() + "intro.html"));
    Fixture f;
    f.Create();
    f.frame->OpenInBrowserWindow(server.Url("/a.html"));
    const std::string b = server.Url("/b.html");
    f.frame->OpenInBrowserWindow(b);
    CHtmlFrame* window = f.frame->GetBrowserFrame();
    QVERIFY(window);
    QWebEngineView* view = window->GetActiveView();
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(QString::fromStdString(b)), 20000);
    QCOMPARE(view->history()->count(), 2);
    QCOMPARE(view->history()->backItem().url(), intro);
    QCOMPARE(server.Hits("/a.html"), 0);

    f.frame->OpenInBrowserWindow(server.Url("/x/window.close"));
    QTRY_VERIFY_WITH_TIMEOUT(window->isHidden(), 20000);
    const std::string c = server.Url("/c.html");
    f.frame->OpenInBrowserWindow(c);
    QCOMPARE(f.frame->GetBrowserFrame(), window);
    QVERIFY(window->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(QString::fromStdString(c)), 20000);

    f.frame->SaveAndClose();
    QVERIFY(!f.frame->GetBrowserFrame());

    Fixture never;
    never.Create();
    never.frame->SaveAndClose();
    QVERIFY(!never.frame->GetBrowserFrame());
    never.frame->OpenInBrowserWindow(server.Url("/a.html"));  // a link after the close
    QVERIFY(!never.frame->GetBrowserFrame());
    QCOMPARE(server.Hits("/a.html"), 0);
  }

  // An import appends: the channels shown keep their records, the new ones are nodes at once and
  // in config.xml; what was subscribed already is skipped and counted.
  void opmlImportAppendsAndExportRoundTrips() {
    Fixture f;
    f.WriteTree("http://127.0.0.1:9/a.xml", "http://127.0.0.1:9/b.xml");
    f.Create();
    const std::string opml = f.dir.File("in.opml");
    WriteFileBytes(
        opml,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><opml version=\"2.0\"><body>"
        "<outline text=\"新闻\"><outline text=\"又一个\" xmlUrl=\"http://127.0.0.1:9/c.xml\"/>"
        "<outline text=\"要闻\" xmlUrl=\"http://127.0.0.1:9/a.xml\"/></outline>"
        "<outline text=\"技术\"><outline title=\"内核\" xmlUrl=\"http://127.0.0.1:9/d.xml\"/>"
        "</outline></body></opml>");
    f.frame->ImportOpmlFrom(opml);
    QCOMPARE(f.messages.texts.size(), 1);
    QCOMPARE(f.messages.texts[0], QStringLiteral("已导入2个频道，跳过1个已订阅的频道。"));
    CTreeViewEx* tree = f.Tree();
    QCOMPARE(tree->NodeOf(0)->text(0), QStringLiteral("要闻(0/0)"));  // records kept their index
    QCOMPARE(int(tree->m_entries.size()), 6);
    QCOMPARE(tree->topLevelItemCount(), 3);
    QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("技术"));
    QCOMPARE(tree->NodeOf(5)->parent(), tree->topLevelItem(2));
    const ChannelTree saved = LoadChannelTree(ChannelTreePath());
    QCOMPARE(int(saved.entries.size()), 6);

    const std::string out = f.dir.File("out.opml");
    QVERIFY(f.frame->ExportOpmlTo(out));
    ChannelTree back;
    QVERIFY(ImportOpmlFile(out, back, 60, 500).error.empty());
    QCOMPARE(int(back.entries.size()), 5);  // 转载 shares 要闻's address: one subscription
    QCOMPARE(back.roots.size(), saved.roots.size());

    WriteFileBytes(opml, "<opml><body><outline");
    f.frame->ImportOpmlFrom(opml);
    QCOMPARE(f.messages.texts.size(), 2);  // the error, and nothing changed
    QCOMPARE(int(tree->m_entries.size()), 6);
  }

  // The saved geometry comes back: splitter positions and a normal window.
  void savedFrameValuesAreRestored() {
    Fixture f;
    for (const auto& [name, value] : std::map<std::string, int>{{"Status", 1},
                                                                {"Top", 10},
                                                                {"Left", 20},
                                                                {"Bottom", 610},
                                                                {"Right", 820},
                                                                {"RightSP", 260},
                                                                {"LeftSP", 300}})
      f.profile.values["Frame/" + name] = value;
    f.frame = std::make_unique<CMainFrame>(f.settings, f.profile, f.messages);
    const FramePlacement placement = f.frame->LoadFrameState();
    QCOMPARE(placement.showCommand, 1);
    QVERIFY(f.frame->Create());
    f.frame->ShowWithPlacement(placement);
    QVERIFY(!f.frame->isMaximized());
    auto* outer = qobject_cast<CBiSplitterWnd*>(f.frame->centralWidget());
    QCOMPARE(outer->GetPosition(), 260);
    QCOMPARE(qobject_cast<CBiSplitterWnd*>(outer->GetPane(1))->GetPosition(), 300);
  }
};

int RunMainFrameTests(int argc, char** argv) {
  MainFrameTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_frame_test.moc"
