// The browser frames over a real web engine, run offscreen: the address box, the navigations the
// frame takes over (".xml", "window.close"), the separate window's Close, and the safety of local
// pages (no script, no other local files, GB18030 pages decoded whole). The engine starts as the
// reader starts it (web_engine_environment.h), so a start-up flag that breaks the pages' drawing,
// their script or their safety fails here. The rules behind them, which need no engine, are in
// browser_rules_test.cpp; one program runs both.

#include "views/html_frame.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "views/address_combo_box.h"
#include "views/html_view_ex.h"
#include "views/start_page_view.h"
#include "views/web_engine_environment.h"

namespace {

constexpr int kLoadTimeoutMs = 15000;

HttpTestServer::Response HtmlPage(const std::string& html) {
  HttpTestServer::Response response;
  response.body = html;
  response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  return response;
}

// A PNG of one pixel.
const unsigned char kPixelPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
    0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

std::string PixelPng() {
  return std::string(reinterpret_cast<const char*>(kPixelPng), sizeof kPixelPng);
}

}  // namespace

int RunBrowserRulesTests(int argc, char** argv);

class HtmlFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();

  void showsTheStartPage();
  void enterNavigatesAndAppendsDuplicates();
  void addressBoxShowsOnlyHttpAddresses_data();
  void addressBoxShowsOnlyHttpAddresses();
  void keysInTheBoxNeverReachAccelerators();
  void xmlAddressesOfferAChannelInsteadOfLoading_data();
  void xmlAddressesOfferAChannelInsteadOfLoading();
  void windowCloseBlanksThePane();
  void pageClosingItsWindowBlanksThePane();
  void pageTextMentioningWindowCloseIsShown();
  void windowCloseLinkBlanksThePane();
  void framesOfAPageOpenNoWizardAndCloseNothing();
  void closeHidesAndBlanksTheSeparateWindow();
  void backAndForwardFollowTheHistory();
  void toolbarShowsHotAndGreyPictures();
  void maximiseTogglesThePaneAndTheWindow();
  void panePaintsThePagesItShows_data();
  void panePaintsThePagesItShows();
  void paneStartsItsEngineForTheFirstPage();
  void startPageLinksFollowTheRulesOfLinks_data();
  void startPageLinksFollowTheRulesOfLinks();

  void localPagesRunNoScript_data();
  void localPagesRunNoScript();
  void localPagesReachNoOtherFiles_data();
  void localPagesReachNoOtherFiles();
  void linksToOtherSchemesAreRefused();
  void gb18030PageShowsFourByteCharacters_data();
  void gb18030PageShowsFourByteCharacters();
  void gbPagesKeepTheAddressesTheyLinkTo_data();
  void gbPagesKeepTheAddressesTheyLinkTo();
  void gbPagesReadTheirStylesAlike_data();
  void gbPagesReadTheirStylesAlike();

 private:
  // Shows `url` in `frame` and waits until the engine has finished it.
  bool Load(CHtmlFrame& frame, const QString& url);
  // A page's text result of `script`, run in the reader's own script world (page script may be
  // off).
  QVariant Evaluate(CHtmlFrame& frame, const QString& script);
  // Moves the mouse onto the element `id` of the shown page and clicks it, as a user does.
  void ClickElement(CHtmlFrame& frame, const QString& id);
  // Waits until `widget` shows mostly `background` with dark text on it (the engine draws a
  // little after it reports a page loaded); `detail` says what was last seen.
  bool WaitPainted(QWidget* widget, const QColor& background, QString* detail);
  // Writes a page into the reader's own folder and gives its file:// address.
  QString WriteOwnPage(const std::string& name, const std::string& bytes);
  QString Url(const std::string& path) const { return QString::fromStdString(m_server->Url(path)); }

  std::unique_ptr<HttpTestServer> m_server;
  std::unique_ptr<QMainWindow> m_host;  // stands for the main window, with accelerators of its own
  CHtmlFrame* m_pane = nullptr;
  std::unique_ptr<CHtmlFrame> m_window;
  QAction* m_hostF5 = nullptr;
  QAction* m_hostCopy = nullptr;
  std::string m_ownFolder;
};

void HtmlFrameTest::initTestCase() {
  m_ownFolder = GetPrivateTempDir();
  QVERIFY(!m_ownFolder.empty());
  m_server = std::make_unique<HttpTestServer>();
  m_server->Serve("/a.html", HtmlPage("<html><head><title>A</title></head><body>a</body></html>"));
  m_server->Serve("/b.html", HtmlPage("<html><head><title>B</title></head><body>b</body></html>"));
  m_server->Serve("/close.html", HtmlPage("<html><body>closing</body></html>"));
  m_server->Serve("/pixel.png", [] {
    HttpTestServer::Response response;
    response.body = PixelPng();
    response.headers = {{"Content-Type", "image/png"}};
    return response;
  });

  m_host = std::make_unique<QMainWindow>();
  m_hostF5 = m_host->addAction(QStringLiteral("F5"));
  m_hostF5->setShortcut(Qt::Key_F5);
  m_hostCopy = m_host->addAction(QStringLiteral("copy"));
  m_hostCopy->setShortcut(Qt::CTRL | Qt::Key_C);
  m_pane = new CHtmlFrame(0);
  m_host->setCentralWidget(m_pane);
  m_host->resize(800, 600);
  m_host->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
  m_window = std::make_unique<CHtmlFrame>(1);
}

void HtmlFrameTest::cleanupTestCase() {
  m_window.reset();
  m_host.reset();
  m_server.reset();
}

bool HtmlFrameTest::Load(CHtmlFrame& frame, const QString& url) {
  CHtmlViewEx* view = frame.GetActiveView();
  QSignalSpy finished(view, &QWebEngineView::loadFinished);
  frame.NavigateUrl(url);
  const QUrl target = QUrl::fromUserInput(url);
  // A load still under way (the start page) may finish first.
  return QTest::qWaitFor([&] { return !finished.isEmpty() && view->url() == target; },
                         kLoadTimeoutMs);
}

QVariant HtmlFrameTest::Evaluate(CHtmlFrame& frame, const QString& script) {
  QVariant result;
  bool done = false;
  frame.GetActiveView()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                               [&](const QVariant& value) {
                                                 result = value;
                                                 done = true;
                                               });
  if (!QTest::qWaitFor([&] { return done; }, kLoadTimeoutMs)) return QVariant();
  return result;
}

void HtmlFrameTest::ClickElement(CHtmlFrame& frame, const QString& id) {
  const QVariantList box =
      Evaluate(frame, QStringLiteral("(function(){var r=document.getElementById('%1')"
                                     ".getBoundingClientRect();return [r.left+r.width/2,"
                                     "r.top+r.height/2];})()")
                          .arg(id))
          .toList();
  QCOMPARE(box.size(), 2);
  const QPoint at(box[0].toInt(), box[1].toInt());
  QWidget* surface = frame.GetActiveView()->focusProxy();
  QVERIFY(surface);
  QSignalSpy hovered(frame.GetActiveView()->page(), &QWebEnginePage::linkHovered);
  // The engine may take the first moves before its page has a layout: move until it tells.
  for (int i = 0; i < 100 && hovered.isEmpty(); ++i) {
    QTest::mouseMove(surface, at + QPoint(i % 2, 0));
    hovered.wait(100);
  }
  QVERIFY(!hovered.isEmpty());
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, at);
}

QString HtmlFrameTest::WriteOwnPage(const std::string& name, const std::string& bytes) {
  WriteFileBytes(m_ownFolder + name, bytes);
  return QStringLiteral("file://") + QString::fromStdString(m_ownFolder + name);
}

// ---- the frames over the engine ----

void HtmlFrameTest::showsTheStartPage() {
  CHtmlFrame frame(1);
  CHtmlViewEx* view = frame.GetActiveView();
  const QString copy = QString::fromStdString(m_ownFolder + "intro.html");
  QTRY_COMPARE_WITH_TIMEOUT(view->url().toLocalFile(), copy, kLoadTimeoutMs);
  QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("欢迎使用砾舟RSS阅读器"), kLoadTimeoutMs);
  QCOMPARE(frame.windowTitle(), QStringLiteral("欢迎使用砾舟RSS阅读器"));
  QVERIFY(FileExists(copy.toStdString()));
  QCOMPARE(frame.AddressBox()->currentText(), QString());
  QVERIFY(frame.isHidden());  // the separate window is made hidden
}

void HtmlFrameTest::enterNavigatesAndAppendsDuplicates() {
  CAddressComboBox* box = m_pane->AddressBox();
  box->clear();
  QSignalSpy titles(m_pane, &CHtmlFrame::titleChanged);
  QSignalSpy progress(m_pane, &CHtmlFrame::progressChanged);
  const QString url = Url("/a.html");
  for (int i = 0; i < 2; ++i) {
    QSignalSpy finished(m_pane->GetActiveView(), &QWebEngineView::loadFinished);
    box->setEditText(url);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QVERIFY(finished.wait(kLoadTimeoutMs));
  }
  QCOMPARE(box->count(), 2);
  QCOMPARE(box->itemText(0), url);
  QCOMPARE(box->itemText(1), url);
  QCOMPARE(m_pane->GetActiveView()->url().toString(), url);
  QCOMPARE(box->currentText(), url);
  QVERIFY(!titles.isEmpty());
  QCOMPARE(titles.last().at(0).toString(), QStringLiteral("A"));
  QVERIFY(!progress.isEmpty());
  QCOMPARE(progress.last().at(0).toInt(), -1);

  // The "地址:" button goes to the box's text the same way.
  box->setEditText(Url("/b.html"));
  QSignalSpy finished(m_pane->GetActiveView(), &QWebEngineView::loadFinished);
  m_pane->Action(browser_cmd::kAddress)->trigger();
  QVERIFY(finished.wait(kLoadTimeoutMs));
  QCOMPARE(box->count(), 3);
  QCOMPARE(m_pane->GetActiveView()->title(), QStringLiteral("B"));
}

void HtmlFrameTest::addressBoxShowsOnlyHttpAddresses_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("shown");
  QTest::newRow("http") << Url("/a.html") << true;
  QTest::newRow("our page") << WriteOwnPage("plain.html", "<html><body>x</body></html>") << false;
  QTest::newRow("https") << QStringLiteral("https://127.0.0.1:1/") << false;
  QTest::newRow("capitals") << QStringLiteral("HTTP://127.0.0.1:1/") << false;
}

void HtmlFrameTest::addressBoxShowsOnlyHttpAddresses() {
  QFETCH(QString, url);
  QFETCH(bool, shown);
  m_pane->AddressBox()->setEditText(QStringLiteral("before"));
  m_pane->NavigateUrl(url);
  QCOMPARE(m_pane->AddressBox()->currentText(), shown ? url : QString());
}

void HtmlFrameTest::keysInTheBoxNeverReachAccelerators() {
  QVERIFY(Load(*m_pane, Url("/a.html")));
  m_host->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
  QSignalSpy f5(m_hostF5, &QAction::triggered);
  QSignalSpy copy(m_hostCopy, &QAction::triggered);

  QLineEdit* edit = m_pane->AddressBox()->lineEdit();
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  QTest::keyClick(edit, Qt::Key_F5);
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(f5.count(), 0);
  QCOMPARE(copy.count(), 0);

  // Outside the box a key the pane does not bind goes on to the main window; its own do not.
  QWidget* page = m_pane->GetActiveView()->focusProxy();
  QVERIFY(page);
  page->setFocus();
  QTRY_VERIFY(page->hasFocus());
  QTest::keyClick(page, Qt::Key_F5);
  QCOMPARE(f5.count(), 1);
  QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(copy.count(), 0);
}

void HtmlFrameTest::xmlAddressesOfferAChannelInsteadOfLoading_data() {
  QTest::addColumn<bool>("byLink");
  QTest::addColumn<QString>("address");
  QTest::newRow("typed") << false << Url("/Feeds/News.XML");
  QTest::newRow("link in our page") << true << Url("/Feeds/News.XML");
}

void HtmlFrameTest::xmlAddressesOfferAChannelInsteadOfLoading() {
  QFETCH(bool, byLink);
  QFETCH(QString, address);
  const QString start =
      byLink ? WriteOwnPage("links.html", "<html><body><a id=feed href=\"" + address.toStdString() +
                                              "\">feed</a></body></html>")
             : Url("/a.html");
  QVERIFY(Load(*m_pane, start));
  QSignalSpy offered(m_pane, &CHtmlFrame::addChannelRequested);
  if (byLink) {
    Evaluate(*m_pane, QStringLiteral("document.getElementById('feed').click()"));
  } else {
    m_pane->NavigateUrl(address);
  }
  QTRY_COMPARE_WITH_TIMEOUT(offered.count(), 1, kLoadTimeoutMs);
  QCOMPARE(offered.at(0).at(0).toString(), address.toLower());
  QCOMPARE(m_pane->GetActiveView()->url().toString(), start);
  QCOMPARE(m_server->Hits("/Feeds/News.XML"), 0);
}

void HtmlFrameTest::windowCloseBlanksThePane() {
  QVERIFY(Load(*m_pane, Url("/a.html")));
  QCOMPARE(m_pane->AddressBox()->currentText(), Url("/a.html"));
  m_pane->NavigateUrl(Url("/window.close"));
  QTRY_COMPARE_WITH_TIMEOUT(m_pane->GetActiveView()->url().toString(),
                            QStringLiteral("about:blank"), kLoadTimeoutMs);
  QCOMPARE(m_pane->AddressBox()->currentText(), QString());
  QCOMPARE(m_server->Hits("/window.close"), 0);
}

void HtmlFrameTest::pageClosingItsWindowBlanksThePane() {
  QVERIFY(Load(*m_pane, Url("/close.html")));
  // Pages may close only a window whose history holds them alone.
  m_pane->GetActiveView()->history()->clear();
  m_pane->GetActiveView()->page()->runJavaScript(QStringLiteral("window.close()"));
  QTRY_COMPARE_WITH_TIMEOUT(m_pane->GetActiveView()->url().toString(),
                            QStringLiteral("about:blank"), kLoadTimeoutMs);
  QCOMPARE(m_pane->AddressBox()->currentText(), QString());
}

// The rule is decided on the address navigated to: an item page (ours, labelled gb2312, so
// handed to the engine as content) that only mentions window.close is shown as it is.
void HtmlFrameTest::pageTextMentioningWindowCloseIsShown() {
  const QString page = WriteOwnPage(
      "mentions.html",
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
      "<title>M</title></head><body>Call window.close() to end; see feed.xml</body></html>");
  QVERIFY(Load(*m_pane, page));
  QTRY_COMPARE_WITH_TIMEOUT(m_pane->GetActiveView()->title(), QStringLiteral("M"), kLoadTimeoutMs);
  QCOMPARE(Evaluate(*m_pane, QStringLiteral("document.body.innerText")).toString(),
           QStringLiteral("Call window.close() to end; see feed.xml"));
  QCOMPARE(m_pane->GetActiveView()->url().toString(), page);
}

// A javascript:window.close() link followed by the user blanks the pane (the separate window
// hides on the same notice, as closeHidesAndBlanksTheSeparateWindow shows); no script runs.
void HtmlFrameTest::windowCloseLinkBlanksThePane() {
  const QString page = WriteOwnPage(
      "closelink.html",
      "<html><body><a id=c href=\"javascript:window.close()\">close</a></body></html>");
  QVERIFY(Load(*m_pane, page));
  ClickElement(*m_pane, QStringLiteral("c"));
  QTRY_COMPARE_WITH_TIMEOUT(m_pane->GetActiveView()->url().toString(),
                            QStringLiteral("about:blank"), kLoadTimeoutMs);
  QCOMPARE(m_pane->AddressBox()->currentText(), QString());
}

// Only the user's navigations of the main frame take the ".xml" and "window.close" rules: a
// page's frames asking for such addresses are refused, opening no wizard and blanking nothing.
void HtmlFrameTest::framesOfAPageOpenNoWizardAndCloseNothing() {
  std::string frames = "<html><head><title>F</title></head><body>";
  for (int i = 0; i < 5; ++i)
    frames +=
        "<iframe src=\"" + m_server->Url("/feed" + std::to_string(i) + ".xml") + "\"></iframe>";
  frames += "<iframe src=\"" + m_server->Url("/x/window.close") + "\"></iframe>";
  frames += "<iframe src=\"" + m_server->Url("/a.html") + "\"></iframe></body></html>";
  m_server->Serve("/frames.html", HtmlPage(frames));
  QSignalSpy offered(m_pane, &CHtmlFrame::addChannelRequested);
  QVERIFY(Load(*m_pane, Url("/frames.html")));
  // The frame that may load has loaded, so the others have been asked for.
  QTRY_COMPARE_WITH_TIMEOUT(m_server->Hits("/a.html") > 0, true, kLoadTimeoutMs);
  QTRY_COMPARE_WITH_TIMEOUT(
      Evaluate(*m_pane, QStringLiteral("document.getElementsByTagName('iframe')[6]"
                                       ".contentDocument.readyState"))
          .toString(),
      QStringLiteral("complete"), kLoadTimeoutMs);
  QCOMPARE(offered.count(), 0);
  QCOMPARE(m_pane->GetActiveView()->url().toString(), Url("/frames.html"));
  for (int i = 0; i < 5; ++i)
    QCOMPARE(m_server->Hits("/feed" + std::to_string(i) + ".xml"), 0);
  QCOMPARE(m_server->Hits("/x/window.close"), 0);
}

void HtmlFrameTest::closeHidesAndBlanksTheSeparateWindow() {
  CHtmlFrame& window = *m_window;
  window.ActivateWindow();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY(Load(window, Url("/a.html")));
  QVERIFY(!window.close());  // refused: the window stays
  QVERIFY(window.isHidden());
  QTRY_COMPARE_WITH_TIMEOUT(window.GetActiveView()->url().toString(), QStringLiteral("about:blank"),
                            kLoadTimeoutMs);

  // An address holding window.close hides it too; the next link brings it back.
  window.ActivateWindow();
  QVERIFY(window.isVisible());
  QVERIFY(!window.isMaximized());
  QVERIFY(Load(window, Url("/b.html")));
  window.NavigateUrl(Url("/x/window.close"));
  QTRY_VERIFY_WITH_TIMEOUT(window.isHidden(), kLoadTimeoutMs);
  QTRY_COMPARE_WITH_TIMEOUT(window.GetActiveView()->url().toString(), QStringLiteral("about:blank"),
                            kLoadTimeoutMs);
}

// Toolbar 135 draws its buttons as toolbar 128 does: the disabled 后退 in grey (no tint of the
// style's own effect), a darker picture under the pointer; 下一条未读 sits after 下一条.
void HtmlFrameTest::toolbarShowsHotAndGreyPictures() {
  CHtmlFrame frame(1);
  auto* toolBar = frame.findChild<QToolBar*>(QStringLiteral("toolbar135"));
  QVERIFY(toolBar);
  QList<QAction*> buttons = toolBar->actions();
  const int next = buttons.indexOf(frame.Action(browser_cmd::kNextItem));
  QVERIFY(next >= 0);
  QCOMPARE(buttons.value(next + 1), frame.Action(browser_cmd::kNextUnread));
  QAction* back = frame.Action(browser_cmd::kBack);
  QVERIFY(!back->isEnabled());
  const QImage grey = back->icon()
                          .pixmap(QSize(16, 16), 1.0, QIcon::Disabled)
                          .toImage()
                          .convertToFormat(QImage::Format_ARGB32);
  const QImage normal = back->icon()
                            .pixmap(QSize(16, 16), 1.0, QIcon::Normal)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
  const QImage hot = back->icon()
                         .pixmap(QSize(16, 16), 1.0, QIcon::Active)
                         .toImage()
                         .convertToFormat(QImage::Format_ARGB32);
  int opaque = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const QRgb g = grey.pixel(x, y);
      if (qAlpha(g) != 255) continue;
      ++opaque;
      QVERIFY(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g));
    }
  QVERIFY(opaque > 0);
  QVERIFY(hot != normal);

  // The address button is labelled "地址:" beside its picture, not cut to a picture's width.
  frame.show();
  auto* address =
      qobject_cast<QToolButton*>(toolBar->widgetForAction(frame.Action(browser_cmd::kAddress)));
  QVERIFY(address);
  QCOMPARE(address->text(), QStringLiteral("地址:"));
  QCOMPARE(address->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  QVERIFY(address->width() >= 16 + address->fontMetrics().horizontalAdvance(address->text()));
}

void HtmlFrameTest::backAndForwardFollowTheHistory() {
  CHtmlFrame frame(1);
  QVERIFY(Load(frame, Url("/a.html")));
  QVERIFY(Load(frame, Url("/b.html")));
  QTRY_VERIFY(frame.Action(browser_cmd::kBack)->isEnabled());
  QVERIFY(!frame.Action(browser_cmd::kForward)->isEnabled());
  QSignalSpy finished(frame.GetActiveView(), &QWebEngineView::loadFinished);
  frame.Action(browser_cmd::kBack)->trigger();
  QVERIFY(finished.wait(kLoadTimeoutMs));
  QCOMPARE(frame.GetActiveView()->title(), QStringLiteral("A"));
  QTRY_VERIFY(frame.Action(browser_cmd::kForward)->isEnabled());
  QCOMPARE(frame.GetActiveView()->m_bCanGoForward, 1);
}

void HtmlFrameTest::maximiseTogglesThePaneAndTheWindow() {
  QSignalSpy toggled(m_pane, &CHtmlFrame::maximizeToggled);
  QAction* paneMax = m_pane->Action(browser_cmd::kMaximize);
  paneMax->trigger();
  QCOMPARE(toggled.count(), 1);
  QCOMPARE(toggled.at(0).at(0).toBool(), true);
  QVERIFY(paneMax->isChecked());
  paneMax->trigger();
  QCOMPARE(toggled.at(1).at(0).toBool(), false);
  QVERIFY(!paneMax->isChecked());

  CHtmlFrame window(1);
  QSignalSpy windowToggled(&window, &CHtmlFrame::maximizeToggled);
  window.ActivateWindow();
  QAction* windowMax = window.Action(browser_cmd::kMaximize);
  windowMax->trigger();
  QTRY_VERIFY(window.isMaximized());
  QTRY_VERIFY(windowMax->isChecked());
  windowMax->trigger();
  QTRY_VERIFY(!window.isMaximized());
  QTRY_VERIFY(!windowMax->isChecked());
  QCOMPARE(windowToggled.count(), 0);  // the window is not the main window's pane
}

void HtmlFrameTest::panePaintsThePagesItShows_data() {
  // Each page's background fills the pane, in a colour of its own (a picture left over from the
  // page before does not pass); its heading is dark text on it.
  auto page = [](const char* declaration, const char* background) {
    return std::string("<html><head>") + declaration +
           "</head><body style=\"margin:0;background:" + background +
           "\"><h1 style=\"color:#000000\">标题 Title</h1></body></html>";
  };
  m_server->Serve("/painted.html", HtmlPage(page("<meta charset=utf-8>", "#6A1B9A")));
  QTest::addColumn<QString>("url");
  QTest::addColumn<QColor>("background");
  QTest::newRow("start page") << QStringLiteral("file://") +
                                     QString::fromStdString(m_ownFolder + "intro.html")
                              << QColor(0xEF, 0xF3, 0xF7);
  QTest::newRow("item page (gb2312)")
      << WriteOwnPage("painted.html", Utf8ToCodePage(page("<meta http-equiv=\"Content-Type\" "
                                                          "content=\"text/html; charset=gb2312\">",
                                                          "#2E7D32")))
      << QColor(0x2E, 0x7D, 0x32);
  QTest::newRow("web page") << Url("/painted.html") << QColor(0x6A, 0x1B, 0x9A);
}

void HtmlFrameTest::panePaintsThePagesItShows() {
  QFETCH(QString, url);
  QFETCH(QColor, background);
  QVERIFY(Load(*m_pane, url));
  QString detail;
  QVERIFY2(WaitPainted(m_pane->GetActiveView(), background, &detail), qPrintable(detail));
}

bool HtmlFrameTest::WaitPainted(QWidget* widget, const QColor& background, QString* detail) {
  int backgroundPixels = 0;
  int darkPixels = 0;
  const bool painted = QTest::qWaitFor(
      [&] {
        const QImage shot = widget->grab().toImage();
        backgroundPixels = 0;
        darkPixels = 0;
        for (int y = 0; y < shot.height(); y += 2) {
          for (int x = 0; x < shot.width(); x += 2) {
            const QColor pixel = shot.pixelColor(x, y);
            if (pixel.rgb() == background.rgb()) ++backgroundPixels;
            if (pixel.lightness() < 80) ++darkPixels;
          }
        }
        const int sampled = ((shot.width() + 1) / 2) * ((shot.height() + 1) / 2);
        return sampled > 0 && backgroundPixels > sampled / 2 && darkPixels > 20;
      },
      kLoadTimeoutMs);
  *detail =
      QStringLiteral("background pixels %1, dark pixels %2").arg(backgroundPixels).arg(darkPixels);
  return painted;
}

// The pane draws its start page without the web engine and starts the engine for the first page
// it is asked to show; 后退 from that page returns to the start page and 前进 to the page again.
void HtmlFrameTest::paneStartsItsEngineForTheFirstPage() {
  QMainWindow host;
  auto* pane = new CHtmlFrame(0);
  host.setCentralWidget(pane);
  host.resize(800, 600);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host));
  QVERIFY(pane->IsStartPageShown());
  QVERIFY(!pane->HasWebView());
  QVERIFY(!pane->findChild<QWebEngineView*>());
  QCOMPARE(pane->windowTitle(), QStringLiteral("欢迎使用砾舟RSS阅读器"));
  QVERIFY(FileExists(m_ownFolder + "intro.html"));  // the copy the engine would load
  QString detail;
  QVERIFY2(WaitPainted(pane->centralWidget(), QColor(0xEF, 0xF3, 0xF7), &detail),
           qPrintable(detail));
  // Nothing else on the toolbar needs the engine either.
  for (int command : {browser_cmd::kMaximize, browser_cmd::kMaximize, browser_cmd::kRefresh,
                      browser_cmd::kStop, browser_cmd::kBack, browser_cmd::kForward})
    pane->Action(command)->trigger();
  QVERIFY(!pane->HasWebView());
  QVERIFY(!pane->Action(browser_cmd::kBack)->isEnabled());
  QVERIFY(!pane->Action(browser_cmd::kForward)->isEnabled());

  const QString item = WriteOwnPage("first.html",
                                    "<html><head><meta charset=utf-8><title>first</title></head>"
                                    "<body style=\"margin:0;background:#1565C0\"><h1 "
                                    "style=\"color:#000000\">标题</h1></body></html>");
  QVERIFY(Load(*pane, item));
  QVERIFY(pane->HasWebView());
  QVERIFY(!pane->IsStartPageShown());
  QVERIFY2(WaitPainted(pane->centralWidget(), QColor(0x15, 0x65, 0xC0), &detail),
           qPrintable(detail));
  QTRY_VERIFY(pane->Action(browser_cmd::kBack)->isEnabled());

  pane->Action(browser_cmd::kBack)->trigger();
  QVERIFY(pane->IsStartPageShown());
  QCOMPARE(pane->windowTitle(), QStringLiteral("欢迎使用砾舟RSS阅读器"));
  QVERIFY2(WaitPainted(pane->centralWidget(), QColor(0xEF, 0xF3, 0xF7), &detail),
           qPrintable(detail));
  QVERIFY(!pane->Action(browser_cmd::kBack)->isEnabled());
  QVERIFY(pane->Action(browser_cmd::kForward)->isEnabled());

  pane->Action(browser_cmd::kForward)->trigger();
  QVERIFY(!pane->IsStartPageShown());
  QCOMPARE(pane->GetActiveView()->url(), QUrl(item));
  QCOMPARE(pane->windowTitle(), QStringLiteral("first"));
  QVERIFY2(WaitPainted(pane->centralWidget(), QColor(0x15, 0x65, 0xC0), &detail),
           qPrintable(detail));
}

void HtmlFrameTest::startPageLinksFollowTheRulesOfLinks_data() {
  WriteOwnPage("linked.html", "<html><body>linked</body></html>");
  QTest::addColumn<QString>("href");
  QTest::addColumn<QString>("shown");  // empty: nothing shown, the engine not started
  QTest::addColumn<QString>("channel");
  QTest::newRow("our page, relative")
      << "linked.html"
      << QStringLiteral("file://") + QString::fromStdString(m_ownFolder) + "linked.html"
      << QString();
  QTest::newRow("web page") << Url("/a.html") << Url("/a.html") << QString();
  QTest::newRow("another local file") << "file:///etc/hostname" << QString() << QString();
  QTest::newRow("data:") << "data:text/html,<p>x</p>" << QString() << QString();
  QTest::newRow("javascript:") << "javascript:void(0)" << QString() << QString();
  QTest::newRow(".xml offers the channel")
      << "HTTP://127.0.0.1:1/Feed.XML" << QString() << "http://127.0.0.1:1/feed.xml";
}

// A link on the start page drawn without the engine is decided as a link clicked in a page of
// ours: no other local file, no data: or script address, ".xml" offers the channel.
void HtmlFrameTest::startPageLinksFollowTheRulesOfLinks() {
  QFETCH(QString, href);
  QFETCH(QString, shown);
  QFETCH(QString, channel);
  CHtmlFrame pane(0);
  auto* start = pane.findChild<CStartPageView*>();
  QVERIFY(start);
  QSignalSpy offered(&pane, &CHtmlFrame::addChannelRequested);
  emit start->anchorClicked(QUrl(href));
  if (!channel.isEmpty()) QVERIFY(offered.wait(kLoadTimeoutMs));
  QCoreApplication::processEvents();
  QCOMPARE(offered.isEmpty() ? QString() : offered.at(0).at(0).toString(), channel);
  if (shown.isEmpty()) {
    QVERIFY(!pane.HasWebView());
    QVERIFY(pane.IsStartPageShown());
    return;
  }
  QVERIFY(!pane.IsStartPageShown());
  QTRY_COMPARE_WITH_TIMEOUT(pane.GetActiveView()->url(), QUrl(shown), kLoadTimeoutMs);
}

// ---- safety of local pages ----

void HtmlFrameTest::localPagesRunNoScript_data() {
  const std::string page =
      "<html><head><title>page</title><script>document.title += ' script';</script></head>"
      "<body><img src=\"missing.png\" onerror=\"document.title += ' onerror';\">"
      "<p id=zoom onclick=\"document.title += ' click';\">x</p></body></html>";
  m_server->Serve("/scripted.html", HtmlPage(page));
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("title");
  // The web page first: the switch back to a local page must turn script off again.
  QTest::newRow("web page runs its script") << Url("/scripted.html") << "page script onerror";
  QTest::newRow("our page") << WriteOwnPage("scripted.html", page) << "page";
  QTest::newRow("data page") << QStringLiteral("data:text/html;charset=utf-8,") +
                                    QString::fromLatin1(
                                        QUrl::toPercentEncoding(QString::fromStdString(page)))
                             << "page";
}

void HtmlFrameTest::localPagesRunNoScript() {
  QFETCH(QString, url);
  QFETCH(QString, title);
  QVERIFY(Load(*m_pane, url));
  // The missing picture's error has come once its element reports it broken.
  QTRY_COMPARE_WITH_TIMEOUT(Evaluate(*m_pane, QStringLiteral("document.images[0].complete")),
                            QVariant(true), kLoadTimeoutMs);
  Evaluate(*m_pane, QStringLiteral("document.getElementById('zoom').click()"));
  const QString expected =
      title == QLatin1String("page") ? title : title + QStringLiteral(" click");
  QTRY_COMPARE_WITH_TIMEOUT(Evaluate(*m_pane, QStringLiteral("document.title")).toString(),
                            expected, kLoadTimeoutMs);
}

void HtmlFrameTest::localPagesReachNoOtherFiles_data() {
  QTest::addColumn<QString>("declaration");
  QTest::newRow("utf-8 page") << "<meta charset=utf-8>";
  QTest::newRow("gb2312 page (shown as GB18030)") << "<meta charset=gb2312>";
}

void HtmlFrameTest::localPagesReachNoOtherFiles() {
  QFETCH(QString, declaration);
  TempDir outside;
  WriteFileBytes(outside.File("secret.png"), PixelPng());
  const std::string secret = "file://" + outside.File("secret.png");
  const QString page = WriteOwnPage(
      "pictures.html",
      "<html><head>" + declaration.toStdString() + "</head><body><img id=outside src=\"" + secret +
          "\"><img id=web src=\"" + m_server->Url("/pixel.png") + "\"></body></html>");
  QVERIFY(Load(*m_pane, page));
  const QString loaded =
      QStringLiteral("[...document.images].every(i => i.complete) && document.images.length");
  QTRY_COMPARE_WITH_TIMEOUT(Evaluate(*m_pane, loaded).toInt(), 2, kLoadTimeoutMs);
  auto width = [&](const char* id) {
    return Evaluate(
               *m_pane,
               QStringLiteral("document.getElementById('%1').naturalWidth").arg(QLatin1String(id)))
        .toInt();
  };
  QCOMPARE(width("web"), 1);  // remote pictures still load
  QCOMPARE(width("outside"), 0);
}

void HtmlFrameTest::linksToOtherSchemesAreRefused() {
  const QString page = WriteOwnPage("schemes.html",
                                    "<html><body><a id=file href=\"file:///etc/hostname\">f</a>"
                                    "<a id=ftp href=\"ftp://127.0.0.1:1/x\">x</a>"
                                    "<a id=data href=\"data:text/html,x\">d</a></body></html>");
  QVERIFY(Load(*m_pane, page));
  CHtmlViewEx* view = m_pane->GetActiveView();
  for (const char* id : {"file", "ftp"}) {
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    Evaluate(*m_pane,
             QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
    // A refused navigation ends at once, unsuccessfully, and the page stays.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kLoadTimeoutMs);
    QCOMPARE(finished.last().at(0).toBool(), false);
    QCOMPARE(view->url(), QUrl(page));
  }
}

void HtmlFrameTest::gb18030PageShowsFourByteCharacters_data() {
  QTest::addColumn<QString>("declaration");
  QTest::newRow("the item page's http-equiv gb2312")
      << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">";
  QTest::newRow("meta charset gb2312") << "<meta charset=gb2312>";
  QTest::newRow("quoted GBK") << "<meta charset=\"GBK\">";
  QTest::newRow("gb18030 itself") << "<meta charset=gb18030>";
}

void HtmlFrameTest::gb18030PageShowsFourByteCharacters() {
  QFETCH(QString, declaration);
  const QString text = QStringLiteral("中文标题 😀 表情");
  const std::string bytes = FromQString(text);
  QVERIFY(bytes.find("\x94\x39\xFC\x36") != std::string::npos);  // the emoji's four bytes
  const QString page =
      WriteOwnPage("gb.html", "<html><head>" + declaration.toStdString() +
                                  "<title>t</title></head><body>" + bytes + "</body></html>");
  QVERIFY(Load(*m_pane, page));
  QCOMPARE(Evaluate(*m_pane, QStringLiteral("document.body.innerText")).toString(), text);
}

// A page of ours declared gb2312 reaches the engine as UTF-8 only where the code page changes
// nothing: a link's query keeps its GB18030 bytes whenever the page gives it Chinese.
void HtmlFrameTest::gbPagesKeepTheAddressesTheyLinkTo_data() {
  QTest::addColumn<QString>("link");
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("decodedAs");
  QTest::newRow("ASCII query") << "/s?q=abc&amp;n=1"
                               << "http://127.0.0.1:1/s?q=abc&n=1"
                               << "UTF-8";
  QTest::newRow("Chinese query") << "/s?q=中文"
                                 << "http://127.0.0.1:1/s?q=%D6%D0%CE%C4"
                                 << "GB18030";
  QTest::newRow("Chinese by reference") << "/s?q=&#20013;"
                                        << "http://127.0.0.1:1/s?q=%D6%D0"
                                        << "GB18030";
}

void HtmlFrameTest::gbPagesKeepTheAddressesTheyLinkTo() {
  QFETCH(QString, link);
  QFETCH(QString, address);
  QFETCH(QString, decodedAs);
  const QString text = QStringLiteral("中文标题 😀 表情");
  const std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
      "<base href=\"http://127.0.0.1:1/\"></head><body><p>" +
      FromQString(text) + "</p><a id=l href=\"" + FromQString(link) + "\">l</a></body></html>";
  QVERIFY(Load(*m_pane, WriteOwnPage("links.html", page)));
  QCOMPARE(Evaluate(*m_pane, QStringLiteral("document.querySelector('p').innerText")).toString(),
           text);
  QCOMPARE(Evaluate(*m_pane, QStringLiteral("document.getElementById('l').href")).toString(),
           address);
  QCOMPARE(Evaluate(*m_pane, QStringLiteral("document.characterSet")).toString(), decodedAs);
}

// The same for styles: a style sheet naming no code page, linked or imported, is read in the
// page's code page; a style of the page's own holding Chinese may still go over as UTF-8.
void HtmlFrameTest::gbPagesReadTheirStylesAlike_data() {
  const std::string sheet = FromQString(QStringLiteral("#s::before { content: \"样式 😀\" }"));
  m_server->Serve("/gb.css", [sheet] {
    HttpTestServer::Response response;
    response.body = sheet;  // GB18030 bytes, and no code page named
    response.headers = {{"Content-Type", "text/css"}};
    return response;
  });
  QTest::addColumn<QString>("head");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<QString>("decodedAs");
  QTest::newRow("linked style sheet")
      << QStringLiteral("<link rel=stylesheet href=\"%1\">").arg(Url("/gb.css"))
      << QStringLiteral("\"样式 😀\"") << "GB18030";
  QTest::newRow("style element with a Chinese font")
      << QStringLiteral(
             "<style>#s { font-family: \"宋体\" } #s::before { content: \"字\" }</style>")
      << QStringLiteral("\"字\"") << "UTF-8";
  QTest::newRow("imported style sheet")
      << QStringLiteral("<style>@import url(%1);</style>").arg(Url("/gb.css"))
      << QStringLiteral("\"样式 😀\"") << "GB18030";
}

void HtmlFrameTest::gbPagesReadTheirStylesAlike() {
  QFETCH(QString, head);
  QFETCH(QString, expected);
  QFETCH(QString, decodedAs);
  const std::string page =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
      "<base href=\"http://127.0.0.1:1/\">" +
      FromQString(head) + "</head><body><p id=s>正文</p></body></html>";
  QVERIFY(Load(*m_pane, WriteOwnPage("styles.html", page)));
  const QString before =
      QStringLiteral("getComputedStyle(document.getElementById('s'), '::before').content");
  QTRY_COMPARE_WITH_TIMEOUT(Evaluate(*m_pane, before).toString(), expected, kLoadTimeoutMs);
  QCOMPARE(Evaluate(*m_pane, QStringLiteral("document.characterSet")).toString(), decodedAs);
}

int main(int argc, char** argv) {
  // The engine runs with the reader's own start-up flags, not the plain ones of the other widget
  // tests; its sandbox is off only as root, as in the reader.
  unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  ChooseWebEngineDefaults();
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    unsetenv(name);
  setenv("no_proxy", "*", 1);
  // The reader's own folder for pages lives in a runtime folder of this run only.
  TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  QApplication app(argc, argv);
  int failed = RunBrowserRulesTests(argc, argv);
  HtmlFrameTest test;
  failed |= QTest::qExec(&test, argc, argv);
  return failed;
}

#include "html_frame_test.moc"
