// The frame and config.xml: a file that does not read whole is kept and told, never written
// over; every change a user makes is in the file before the next event; what another program
// changed in the file is taken in before a write; and every save that fails is said in the
// status bar, with nothing announced or counted that was not saved.

#include <sys/stat.h>

#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>

#include "dialogs/new_ch_page1.h"
#include "dialogs/new_ch_page2.h"
#include "dialogs/new_ch_sheet.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "shell/main_frame.h"
#include "shell/news_tip_dlg.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/memory_profile.h"
#include "support/recorded_message_box.h"
#include "support/temp_dir.h"
#include "views/html_frame.h"
#include "views/tree_view_ex.h"

namespace {

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

std::string ChannelXml(const std::string& name, const std::string& link) {
  return "<channel><name>" + name + "</name><link>" + link +
         "</link><AllNewsNum>5</AllNewsNum>"
         "<UnReadNewsNum>5</UnReadNewsNum></channel>\n";
}

// Six channels in one group, the third named `third`, after `prolog`; then `after`.
std::string SixChannels(const std::string& third, const std::string& prolog = "",
                        const std::string& after = "") {
  std::string body;
  const std::string names[] = {"一", "二", third, "四", "五", "六"};
  for (int i = 0; i < 6; ++i)
    body += ChannelXml(names[i], "http://127.0.0.1:1/" + std::to_string(i) + ".xml");
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + prolog +
         "<config><tree><folder name=\"组\" open=\"1\">\n" + body + after +
         "</folder></tree></config>\n";
}

CRssDoc Doc(const std::string& url, int items) {
  CRssDoc doc;
  doc.m_strUrl = url;
  for (int i = 0; i < items; ++i) {
    RssItem item;
    item.m_strTitle = "i" + std::to_string(i);
    item.m_strLink = "http://example.com/" + std::to_string(i);
    doc.AddItem(item);
  }
  return doc;
}

std::string FeedXml(int items) {
  std::string xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>";
  for (int i = 0; i < items; ++i)
    xml += "<item><title>i" + std::to_string(i) + "</title><link>http://example.com/" +
           std::to_string(i) + "</link></item>";
  return xml + "</channel></rss>";
}

}  // namespace

class TreeFileFrameTest : public QObject {
  Q_OBJECT

  struct Fixture {
    TempDir dir;
    EnvGuard home{"GLEANPOST_HOME", dir.Path()};
    MemoryProfile profile;
    AppSettings settings;
    RecordedMessageBox messages;
    EnvGuard noProxy{"no_proxy", "*"};
    HttpTestServer server;
    std::unique_ptr<CMainFrame> frame;

    Fixture() {
      profile.values["Config/UpdateAll"] = 0;
      EnsureDirectory(GetDataDir());
    }
    void Create() {
      frame = std::make_unique<CMainFrame>(settings, profile, messages);
      frame->LoadFrameState();
      QVERIFY(frame->Create());
      frame->show();
      QCoreApplication::processEvents();  // the notices of the start come once it is up
    }
    void Close() {
      frame->close();
      frame.reset();
    }
    CTreeViewEx* Tree() { return frame->GetTreeView(); }
    QString Status() { return frame->findChild<QLabel*>(QStringLiteral("statusText"))->text(); }
    static ChannelTree Saved() { return LoadChannelTree(ChannelTreePath()); }
    // One channel `name` in one group, its feed of `items` items served here; its address.
    std::string ServeOneChannel(const char* name, int items) {
      HttpTestServer::Response feed;
      feed.body = FeedXml(items);
      server.Serve("/a.xml", feed);
      const std::string url = server.Url("/a.xml");
      WriteFileBytes(ChannelTreePath(), "<config><tree><folder name=\"组\" open=\"1\">" +
                                            ChannelXml(name, url) + "</folder></tree></config>");
      return url;
    }
    int LiveChannels() {
      int live = 0;
      for (const ChannelEntry& entry : Tree()->m_entries)
        live += entry.bDeleted == 0;
      return live;
    }
  };

 private slots:
  // Tried as a user would: the reader starts on a damaged file, says so once, keeps the file as
  // it was, shows what it could read and saves normally from then on; the next start is quiet.
  void aDamagedTreeIsKeptToldOnceAndNotLost_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("shown");
    std::string deep;
    for (int i = 0; i < 100000; ++i)
      deep += "<x>";
    QTest::newRow("a stray '<'") << QByteArray::fromStdString(SixChannels("a<b")) << 3;
    QTest::newRow("a NUL byte") << QByteArray::fromStdString(SixChannels(std::string("三\0", 4)))
                                << 6;
    QTest::newRow("a DOCTYPE") << QByteArray::fromStdString(
                                      SixChannels("三", "<!DOCTYPE config [<!ELEMENT c ANY>]>"))
                               << 6;
    QTest::newRow("deep nesting") << QByteArray::fromStdString(SixChannels("三", "", deep)) << 6;
    QTest::newRow("an external entity")
        << QByteArray::fromStdString(
               SixChannels("&e;", "<!DOCTYPE config [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"))
        << 6;
  }
  void aDamagedTreeIsKeptToldOnceAndNotLost() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, shown);
    Fixture f;
    WriteFileBytes(ChannelTreePath(), bytes.toStdString());
    f.Create();
    QCOMPARE(f.LiveChannels(), shown);
    const std::vector<std::string> kept = FilesStartingWith(ChannelTreePath() + ".damaged-");
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(QByteArray::fromStdString(ReadFileBytes(kept[0])), bytes);
    QCOMPARE(f.messages.texts.size(), 1);
    QVERIFY2(f.messages.texts[0].contains(QString::fromStdString(ChannelTreePath())),
             qPrintable(f.messages.texts[0]));
    QVERIFY(f.messages.texts[0].contains(QString::fromStdString(kept[0])));
    // Saved as any other from then on: a rename reaches the file.
    QVERIFY(f.Tree()->EndRename(f.Tree()->topLevelItem(0), QStringLiteral("新组")));
    QCOMPARE(Fixture::Saved().roots.at(0).name, Cp("新组"));
    f.Close();

    Fixture again;  // the next start on the same folder
    EnvGuard home("GLEANPOST_HOME", f.dir.Path());
    again.Create();
    QCOMPARE(again.LiveChannels(), shown);
    QVERIFY(again.messages.texts.isEmpty());
    QCOMPARE(FilesStartingWith(ChannelTreePath() + ".damaged-").size(), size_t(1));
    again.Close();
  }

  // A name written in GBK by another program is taken as it is, not dropped, and nothing is
  // said: the file read whole.
  void aNameInGbkIsTaken() {
    Fixture f;
    WriteFileBytes(ChannelTreePath(), SixChannels(Cp("科技博客")));
    f.Create();
    QCOMPARE(f.LiveChannels(), 6);
    QCOMPARE(f.Tree()->m_entries[2].strName, Cp("科技博客"));
    QVERIFY(f.messages.texts.isEmpty());
    QVERIFY(FilesStartingWith(ChannelTreePath() + ".").empty());
  }

  // Each change a user makes is in config.xml when its handler returns, before any other event
  // runs (so a kill right after it loses nothing).
  void everyChangeIsWrittenBeforeTheNextEvent_data() {
    QTest::addColumn<int>("action");
    QTest::newRow("rename") << 0;
    QTest::newRow("drag onto another group") << 1;
    QTest::newRow("subscribe") << 2;
    QTest::newRow("delete") << 3;
    QTest::newRow("clear") << 4;
    QTest::newRow("new group") << 5;
  }
  void everyChangeIsWrittenBeforeTheNextEvent() {
    QFETCH(int, action);
    Fixture f;
    WriteFileBytes(ChannelTreePath(),
                   SixChannels("三", "", "</folder><folder name=\"乙\" open=\"0\">"));
    for (int i = 0; i < 6; ++i)
      QCOMPARE(Doc("http://127.0.0.1:1/" + std::to_string(i) + ".xml", 5).Save(), std::string());
    f.Create();
    CTreeViewEx* tree = f.Tree();
    QTreeWidgetItem* group = tree->topLevelItem(0);
    const auto channel = [&](int i) { return group->child(i); };
    switch (action) {
      case 0:
        QVERIFY(tree->EndRename(channel(0), QStringLiteral("头条")));
        QCOMPARE(Fixture::Saved().entries.at(0).strName, Cp("头条"));
        break;
      case 1:
        QVERIFY(tree->MoveChannel(channel(0), tree->topLevelItem(1)));
        QCOMPARE(Fixture::Saved().roots.at(1).children.size(), size_t(1));
        break;
      case 2: {
        const ChannelEntries none;
        CNewChSheet sheet(f.frame.get(), 0, f.messages, f.settings, none, {});
        sheet.m_page1->m_strAddress = "http://127.0.0.1:1/new.xml";
        sheet.m_page1->m_doc = Doc("http://127.0.0.1:1/new.xml", 3);
        sheet.m_page2->m_strName = Cp("新");
        sheet.m_page2->m_nItemCount = 3;
        sheet.m_page2->m_strGroup = Cp("组");
        f.frame->StoreNewChannel(sheet);
        QCOMPARE(Fixture::Saved().entries.size(), size_t(7));
        break;
      }
      case 3:
        f.messages.answer = MessageBox::Answer::Yes;
        tree->setCurrentItem(channel(1));
        tree->setFocus();
        QApplication::setActiveWindow(f.frame.get());
        QVERIFY(QTest::qWaitForWindowActive(f.frame.get()));
        f.frame->Action(cmd::kDelete)->trigger();
        QCOMPARE(Fixture::Saved().entries.size(), size_t(5));
        break;
      case 4:
        tree->setCurrentItem(channel(2));
        f.frame->Action(cmd::kClearChannel)->trigger();
        QCOMPARE(Fixture::Saved().entries.at(2).nAllNewsNum, 0);
        break;
      case 5:
        // The group dialog's Accept, as the command's handler ends it.
        tree->InsertGroupNode(Cp("丙"), nullptr);
        emit tree->treeChanged();
        QCOMPARE(Fixture::Saved().roots.size(), size_t(3));
        break;
    }
  }

  // The tool (or an editor) changed the file while the reader ran: the reader's next write
  // takes that change in instead of writing over it, and the tree shows it.
  void anotherProgramsChangeIsTakenInBeforeAWrite() {
    Fixture f;
    WriteFileBytes(ChannelTreePath(), SixChannels("三"));
    f.Create();
    ChannelTree theirs = Fixture::Saved();
    ChannelEntry added;
    added.strName = Cp("工具加的");
    added.strLink = "http://127.0.0.1:1/tool.xml";
    ChannelTreeNode& group = theirs.AddGroup(Cp("工具组"), true);
    theirs.AddChannel(added, &group);
    theirs.entries[1].strName = Cp("改名");
    theirs.roots[0].children.erase(theirs.roots[0].children.begin() + 5);  // 六 removed
    QVERIFY(SaveChannelTree(theirs, ChannelTreePath()));

    QVERIFY(f.Tree()->EndRename(f.Tree()->topLevelItem(0), QStringLiteral("我的组")));
    const ChannelTree saved = Fixture::Saved();
    QCOMPARE(saved.roots.size(), size_t(2));
    QCOMPARE(saved.roots[0].name, Cp("我的组"));
    QCOMPARE(saved.roots[1].name, Cp("工具组"));
    QCOMPARE(saved.entries.size(), size_t(6));
    QCOMPARE(saved.entries[1].strName, Cp("改名"));
    QCOMPARE(saved.entries[5].strLink, std::string("http://127.0.0.1:1/tool.xml"));
    QCOMPARE(f.LiveChannels(), 6);
    QCOMPARE(f.Tree()->topLevelItem(1)->child(0)->text(0), QStringLiteral("工具加的(0/0)"));
    QVERIFY(f.Tree()->topLevelItem(1)->isExpanded());  // open, as the tool left it
  }

  // A data file or config.xml that cannot be written is said in the status bar with the
  // channel's name; an update that could not save announces and counts nothing.
  void aSaveThatFailsIsSaidAndNothingUnsavedIsAnnounced() {
    Fixture f;
    const std::string url = f.ServeOneChannel("只读", 8);
    QCOMPARE(Doc(url, 2).Save(), std::string());
    chmod(DataFilePath(url).c_str(), 0444);
    f.Create();
    f.frame->Action(cmd::kUpdateAll)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!f.frame->Updates().AnyBusy() && f.Status().contains("失败"), 10000);
    QCOMPARE(f.Status(), QStringLiteral("更新频道\"只读\"失败！保存文件失败！"));
    QVERIFY(f.frame->NewsTip()->State().Tips().empty());
    QCOMPARE(f.Tree()->NodeOf(0)->text(0), QStringLiteral("只读(2/2)"));  // as the file still is

    f.Tree()->setCurrentItem(f.Tree()->NodeOf(0));
    f.frame->Action(cmd::kClearChannel)->trigger();
    QCOMPARE(f.Status(), QStringLiteral("频道\"只读\"保存文件失败！"));
    QCOMPARE(f.Tree()->NodeOf(0)->text(0), QStringLiteral("只读(2/2)"));  // as the file still is

    // config.xml itself: a folder where the file should be cannot be replaced.
    std::filesystem::remove(ChannelTreePath());
    std::filesystem::create_directory(ChannelTreePath());
    QVERIFY(f.Tree()->EndRename(f.Tree()->topLevelItem(0), QStringLiteral("新组")));
    QCOMPARE(f.Status(),
             QStringLiteral("保存文件失败！ ") + QString::fromStdString(ChannelTreePath()));
    chmod(DataFilePath(url).c_str(), 0644);
  }

  // The engine says "no link" whenever a page loads; that changes the status bar only when it
  // shows a link, and then puts back what it said before, never wiping out a failure the user
  // has yet to read.
  void aFailureStaysInTheStatusBarWhenAPageLoads() {
    Fixture f;
    f.Create();
    CHtmlFrame* pane = f.frame->GetItemPane();
    f.frame->SetStatusText(QStringLiteral("更新频道\"甲\"失败！保存文件失败！"));
    emit pane->statusTextChanged(QString());
    QCOMPARE(f.Status(), QStringLiteral("更新频道\"甲\"失败！保存文件失败！"));
    emit pane->statusTextChanged(QStringLiteral("http://example.com/a"));
    QCOMPARE(f.Status(), QStringLiteral("http://example.com/a"));
    emit pane->statusTextChanged(QString());
    QCOMPARE(f.Status(), QStringLiteral("更新频道\"甲\"失败！保存文件失败！"));
  }

  // Data/ removed while the reader runs: the next save makes it again.
  void aRemovedDataFolderComesBack() {
    Fixture f;
    const std::string url = f.ServeOneChannel("甲", 4);
    f.Create();
    std::filesystem::remove_all(GetDataDir());
    f.frame->Action(cmd::kUpdateAll)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!f.frame->Updates().AnyBusy(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f.Tree()->NodeOf(0)->text(0), QStringLiteral("甲(4/4)"), 10000);
    CRssDoc stored;
    QCOMPARE(stored.ReadDataFile(DataFilePath(url)), std::string());
    QCOMPARE(stored.GetItemCount(), 4);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TreeFileFrameTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tree_file_frame_test.moc"
