#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "support/memory_profile.h"
#include "support/temp_dir.h"
#include "views/tree_view_ex.h"

namespace {

class SilentMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString&, Icon, Buttons, Answer defaultAnswer) override {
    return defaultAnswer;
  }
};

}  // namespace

class MainFrameTrayTest : public QObject {
  Q_OBJECT

  // A state folder with one channel, no start-up update, and a notification area that comes
  // and goes as the test says (the offscreen platform has none).
  struct Fixture {
    TempDir dir;
    EnvGuard home{"GLEANPOST_HOME", dir.Path()};
    MemoryProfile profile;
    AppSettings settings;
    SilentMessageBox messages;
    std::unique_ptr<CMainFrame> frame;
    bool trayThere = true;

    explicit Fixture(bool fakeTray = true, bool show = true) {
      profile.values["Config/UpdateAll"] = 0;
      ChannelTree tree;
      ChannelEntry entry;
      entry.strName = Utf8ToAnsi("要闻", true);
      entry.strLink = "http://127.0.0.1:9/news.xml";
      tree.AddChannel(entry, nullptr);
      if (!SaveChannelTree(tree, ChannelTreePath())) qFatal("tree not written");
      frame = std::make_unique<CMainFrame>(settings, profile, messages);
      if (fakeTray) frame->SetTrayProbe([this] { return trayThere; });
      frame->LoadFrameState();
      if (!frame->Create()) qFatal("frame not made");
      if (show) frame->show();
    }
    void Send(int msg, intptr_t lParam) {
      FrameMessage message;
      message.msg = msg;
      message.lParam = lParam;
      frame->SendToFrame(std::move(message));
    }
    void Minimise() {
      frame->setWindowState(Qt::WindowMinimized);
      QCoreApplication::processEvents();
    }
  };

 private slots:
  // Without a notification area a minimise stays an ordinary one: the window keeps its place
  // on the taskbar and can always be brought back.
  void withoutATrayMinimiseKeepsTheWindowReachable() {
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    Fixture f(false);
    f.Minimise();
    QVERIFY(f.frame->isMinimized());
    QVERIFY(!f.frame->isHidden());
    QVERIFY(!f.frame->IsHiddenInTray());
    QVERIFY(!f.frame->TrayIcon().IsShown());
  }

  // 514 is the icon's left click and a second start of the program alike.
  void minimiseHidesInTheTrayAndTheIconBringsItBackMaximised() {
    Fixture f;
    f.frame->showNormal();
    f.Minimise();
    QVERIFY(f.frame->isHidden());
    QVERIFY(f.frame->IsHiddenInTray());
    QVERIFY(f.frame->TrayIcon().IsShown());
    QCOMPARE(f.frame->TrayIcon().TipText(), QStringLiteral("砾舟RSS阅读器"));
    f.Send(WM_TRAYNOTIFY, CTrayIcon::kLeftButtonUp);
    QVERIFY(f.frame->isVisible());
    QVERIFY(f.frame->isMaximized());
    QVERIFY(!f.frame->IsHiddenInTray());
    QVERIFY(!f.frame->TrayIcon().IsShown());
  }

  // A start with a saved minimised placement never leaves the user without a window: behind
  // the tray icon where a notification area holds it, shown normally where none does.
  void startingMinimisedStaysWithinReach() {
    for (const bool tray : {true, false}) {
      Fixture f(true, false);
      f.trayThere = tray;
      FramePlacement placement;
      placement.showCommand = 2;
      f.frame->ShowWithPlacement(placement);
      QCoreApplication::processEvents();
      QCOMPARE(f.frame->IsHiddenInTray(), tray);
      QCOMPARE(f.frame->TrayIcon().IsShown(), tray);
      QCOMPARE(f.frame->isVisible(), !tray);
      QVERIFY(!f.frame->isMinimized() || tray);
    }
  }

  void otherMouseMessagesOfTheIconDoNothing() {
    Fixture f;
    f.Minimise();
    f.Send(WM_TRAYNOTIFY, 513);  // left button pressed
    QVERIFY(f.frame->isHidden());
    QVERIFY(!f.frame->TrayMenu());
  }

  void rightButtonOpensMenu155() {
    Fixture f;
    f.Minimise();
    f.Send(WM_TRAYNOTIFY, CTrayIcon::kRightButtonDown);
    QMenu* menu = f.frame->TrayMenu();
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    QList<int> ids;
    for (QAction* action : menu->actions())
      ids << action->data().toInt();
    QCOMPARE(ids, (QList<int>{cmd::kRestoreWindow, cmd::kAppAbout, cmd::kAppExit}));
    menu->actions().at(0)->trigger();
    QVERIFY(f.frame->isVisible());
    QVERIFY(!f.frame->TrayIcon().IsShown());
  }

  // 退出 from the tray menu while hidden saves what closing the shown window saves: the state
  // the window had before it went to the tray.
  void exitFromTheTrayWhileHiddenSavesTheShownState() {
    for (const bool maximised : {true, false}) {
      Fixture f(true, false);
      FramePlacement placement;
      placement.showCommand = maximised ? 3 : 1;
      f.frame->ShowWithPlacement(placement);
      QCoreApplication::processEvents();
      f.Minimise();
      QVERIFY(f.frame->IsHiddenInTray());
      QSignalSpy closed(f.frame.get(), &CMainFrame::closed);
      f.frame->Action(cmd::kAppExit)->trigger();
      QCOMPARE(closed.size(), 1);
      QCOMPARE(f.profile.values["Frame/Status"], maximised ? 3 : 1);
    }
  }

  void trayGoingAwayBringsTheHiddenWindowBack() {
    Fixture f;
    f.Minimise();
    f.trayThere = false;
    f.frame->PollTray();
    QVERIFY(f.frame->isVisible());
    QVERIFY(f.frame->isMaximized());
    QVERIFY(!f.frame->IsHiddenInTray());
    // With no tray, the next minimise is an ordinary one.
    f.Minimise();
    QVERIFY(!f.frame->isHidden());
  }

  // A tray that appears gets the icon again, whether or not the window is hidden, as a
  // re-created taskbar did; it stays until the window is next hidden and restored.
  void trayComingBackAddsTheIconAgain() {
    Fixture f;
    f.frame->PollTray();
    f.trayThere = false;
    f.frame->PollTray();
    f.trayThere = true;
    f.frame->PollTray();
    QVERIFY(!f.frame->TrayIcon().IsShown());  // never hidden: nothing to add again
    f.Minimise();
    f.Send(WM_TRAYNOTIFY, CTrayIcon::kLeftButtonUp);
    QVERIFY(!f.frame->TrayIcon().IsShown());
    f.trayThere = false;
    f.frame->PollTray();
    f.trayThere = true;
    f.frame->PollTray();
    QVERIFY(f.frame->isVisible());
    QVERIFY(f.frame->TrayIcon().IsShown());
    f.Minimise();
    f.Send(WM_TRAYNOTIFY, CTrayIcon::kLeftButtonUp);
    QVERIFY(!f.frame->TrayIcon().IsShown());
  }

  void newItemsGoToTheNotifier() {
    Fixture f;
    FrameMessage message;
    message.msg = WM_NEW_ITEMS;
    message.lParam = 0;
    message.items = std::make_unique<RssItemArray>();
    RssItem item;
    item.m_strTitle = Utf8ToAnsi("台风登陆", true);
    item.m_strLink = "http://news.example/1";
    item.m_nLinkHash = LinkHash(item.m_strLink);
    message.items->push_back(item);
    f.frame->SendToFrame(std::move(message));
    CNewsTipDlg* tip = f.frame->NewsTip();
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->State().TitleLine(), QStringLiteral("台风登陆"));
    QCOMPARE(tip->State().CountLine(), QStringLiteral("\"要闻\"有1条新消息,共有1条新消息。"));
    QCOMPARE(f.frame->GetTreeView()->m_entries[0].nNewNewsNum, 1);
    // A message without its list does nothing.
    f.Send(WM_NEW_ITEMS, 0);
    QCOMPARE(tip->State().Tips().size(), size_t{1});
  }
};

int RunMainFrameTrayTests(int argc, char** argv) {
  MainFrameTrayTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_frame_tray_test.moc"
