#include "shell/news_tip_dlg.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "platform/code_page.h"
#include "store/rss_doc.h"

namespace {

RssItem Item(const char* title, const std::string& link) {
  RssItem item;
  item.m_strTitle = Utf8ToAnsi(title, true);
  item.m_strLink = link;
  item.m_nLinkHash = LinkHash(link);
  return item;
}

struct Fixture {
  ChannelEntries entries;
  AppSettings settings;
  std::unique_ptr<CNewsTipDlg> tip;

  Fixture() {
    ChannelEntry entry;
    entry.strName = Utf8ToAnsi("要闻", true);
    entries.push_back(entry);
    tip = std::make_unique<CNewsTipDlg>(entries, settings);
  }
  void Press(const QPoint& local) {
    QMouseEvent press(QEvent::MouseButtonPress, local, tip->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tip.get(), &press);
  }
};

}  // namespace

class NewsTipDlgTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QCursor::setPos(0, 0); }  // away from the corner where the pop-up shows

  void aFramelessTopmostToolWindowCutToItsPicture() {
    Fixture f;
    QVERIFY(f.tip->isHidden());
    QCOMPARE(f.tip->size(), QSize(304, 114));
    const Qt::WindowFlags flags = f.tip->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    for (Qt::WindowType flag :
         {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
      QVERIFY(flags.testFlag(flag));
    QVERIFY(f.tip->testAttribute(Qt::WA_ShowWithoutActivating));
    // The key colour's corners are outside the window, the body inside.
    const QRegion shape = f.tip->mask();
    QVERIFY(!shape.contains(QPoint(0, 0)));
    QVERIFY(!shape.contains(QPoint(303, 113)));
    QVERIFY(shape.contains(QPoint(152, 57)));
    QVERIFY(shape.contains(QPoint(6, 0)));
    QCOMPARE(f.tip->PinButton()->geometry(), QRect(256, 5, 16, 16));
    QCOMPARE(f.tip->CloseButton()->geometry(), QRect(280, 5, 16, 16));
  }

  void newsShowsAtTheBottomRightOfTheWorkArea() {
    Fixture f;
    f.tip->AddNews({Item("台风登陆", "http://news.example/1")}, 0);
    QVERIFY(f.tip->isVisible());
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(f.tip->geometry().bottomRight(), work.bottomRight());
    QCOMPARE(f.tip->windowOpacity(), 1.0);
    QCOMPARE(f.tip->State().CountLine(), QStringLiteral("\"要闻\"有1条新消息,共有1条新消息。"));
    // The fade shows as the window's opacity.
    for (int id : {NewsTipTimers::kRotation, NewsTipTimers::kCloseCheck, NewsTipTimers::kFade})
      f.tip->FireTimer(id);
    QVERIFY(qAbs(f.tip->windowOpacity() - 245 / 255.0) < 0.01);
  }

  // Only web addresses are opened from the title.
  void titleClickAsksForTheItem_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << "http://news.example/1" << true;
    QTest::newRow("https") << "https://news.example/1" << true;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("no scheme") << "news.example/1" << false;
  }
  void titleClickAsksForTheItem() {
    QFETCH(QString, link);
    Fixture f;
    QSignalSpy requests(f.tip.get(), &CNewsTipDlg::openItemRequested);
    f.tip->AddNews({Item("台风登陆", link.toStdString())}, 0);
    f.Press(CNewsTipDlg::TitleArea().center());
    QFETCH(bool, opened);
    QCOMPARE(requests.size(), opened ? 1 : 0);
    if (opened) QCOMPARE(requests.at(0).at(0).toString(), link);
  }

  void topBandDragsThePopup() {
    Fixture f;
    QSignalSpy opened(f.tip.get(), &CNewsTipDlg::openItemRequested);
    f.tip->AddNews({Item("台风登陆", "http://news.example/1")}, 0);
    const QPoint start = f.tip->pos();
    const QPoint grip(100, 8);
    f.Press(grip);
    const QPoint global = f.tip->mapToGlobal(grip) - QPoint(50, 20);
    QMouseEvent move(QEvent::MouseMove, f.tip->mapFromGlobal(global), global, Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.tip.get(), &move);
    QCOMPARE(f.tip->pos(), start - QPoint(50, 20));
    QCOMPARE(opened.size(), 0);
  }

  void pinAndCloseButtons() {
    Fixture f;
    f.tip->AddNews({Item("台风登陆", "http://news.example/1")}, 0);
    QTest::mouseClick(f.tip->PinButton(), Qt::LeftButton);
    QVERIFY(f.tip->State().IsPinned());
    QTest::mouseClick(f.tip->PinButton(), Qt::LeftButton);
    QVERIFY(!f.tip->State().IsPinned());
    QTest::mouseClick(f.tip->CloseButton(), Qt::LeftButton);
    QVERIFY(f.tip->isHidden());
    QVERIFY(f.tip->State().Tips().empty());
    QCOMPARE(f.entries[0].nNewNewsNum, 0);
  }
};

int RunNewsTipDlgTests(int argc, char** argv) {
  NewsTipDlgTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "news_tip_dlg_test.moc"
