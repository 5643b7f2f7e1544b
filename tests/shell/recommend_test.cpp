// The recommended menu in a real main frame: built from the shipped or cached menu.xml, its
// refresh against the test's own server, the client identifier, choosing entries and help.

#include <sys/stat.h>

#include <fcntl.h>
#include <cstdlib>
#include <ctime>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "shell/recommend_menu.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/memory_profile.h"
#include "support/temp_dir.h"

namespace {

// Drives a real main frame against temporary folders and a local HTTP server to check how the
// recommended menu is loaded, refreshed, numbered and acted on. A test builds a Fixture, puts
// menu.xml, stored settings and server replies in place as it needs them, and then starts the
// frame, because start-up is when these are read. Waiting for the refresh makes the background
// work finish before anything is checked. Entries are then found by label and triggered, and the
// addresses sent to the item pane are compared in order. Message boxes answer with their default,
// so no dialog holds up a run.
class SilentMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString&, Icon, Buttons, Answer defaultAnswer) override {
    return defaultAnswer;
  }
};

// The item pane's browser, as far as these tests need one: the addresses it was sent.
class RecordingFrame : public CMainFrame {
 public:
  using CMainFrame::CMainFrame;
  // Takes the place of the real pane: each address is appended, so order and repeats both count
  // when a test compares the list.
  void ShowInItemPane(const QString& url) override { shown << url; }
  QStringList shown;
};

HttpTestServer::Response Answer(int status, std::string body) {
  HttpTestServer::Response response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

// The header declares gbk while the literals here are UTF-8, hence the conversion. The body goes
// in unescaped, so callers must pass well-formed item elements.
std::string MenuXml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"gbk\"?><menu>" + Utf8ToAnsi(body, true) + "</menu>";
}

// Items "n0".."n<count-1>" at http://example.com/<i>.
std::string NumberedMenu(int count) {
  std::string body;
  for (int i = 0; i < count; ++i)
    body += "<item name=\"n" + std::to_string(i) + "\" url=\"http://example.com/" +
            std::to_string(i) + "\"/>";
  return MenuXml(body);
}

// Sets access and modification time alike, to the whole second. Call it after the file is written,
// since writing would bring the time back to now.
void SetWritten(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Searches depth first and returns the first entry whose text matches exactly, testing an entry
// before its submenu. A null menu gives null, which ends the recursion at entries without a
// submenu.
QAction* FindEntry(QMenu* menu, const QString& text) {
  if (!menu) return nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
    if (QAction* inner = FindEntry(action->menu(), text)) return inner;
  }
  return nullptr;
}

// Pixels inside `area` that are clearly of one hue: red, green or blue.
int CountHue(const QImage& image, const QRect& area, int channel) {
  int count = 0;
  // QRect's bottom and right are the last pixels inside the area, hence <=. An empty area has
  // bottom above top and counts 0.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int v[3] = {c.red(), c.green(), c.blue()};
      const int others = std::max(v[(channel + 1) % 3], v[(channel + 2) % 3]);
      // The channel must be bright and clearly ahead of the stronger of the other two. For red,
      // (255,128,128) at a glyph's edge counts, being 127 ahead; (255,200,200) is 55 ahead and
      // grey is 0 ahead, so neither does.
      if (v[channel] > 120 && v[channel] - others > 80) ++count;
    }
  }
  return count;
}

}  // namespace

class RecommendTest : public QObject {
  Q_OBJECT

  struct Fixture {
    // The folders come before the guards because the guards' initialisers call Path() on them, and
    // members are built in the order declared.
    TempDir dir;
    TempDir settingsDir;
    TempDir runtime;
    EnvGuard home{"GLEANPOST_HOME", dir.Path()};
    EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.Path()};
    MemoryProfile profile;
    AppSettings settings;
    SilentMessageBox messages;
    HttpTestServer server;
    // Declared last so that it is destroyed first, while the settings, profile, message box and
    // server it works with still exist.
    std::unique_ptr<RecordingFrame> frame;

    Fixture() {
      profile.values["Config/UpdateAll"] = 0;
      // The path is static to QSettings and applies to objects made afterwards, so it must be set
      // before a test or the frame opens the store. Each Fixture points it at its own empty
      // folder, which keeps the user's real settings out of the tests.
      QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                         QString::fromStdString(settingsDir.Path()));
    }
    // The same folder is GLEANPOST_HOME, so a file written here before the start is the one the
    // frame loads.
    std::string MenuPath() const { return dir.File("menu.xml"); }
    // In order: the menu, the client identifier and the help page. The empty help address leaves
    // help to the local page.
    CMainFrame::RecommendAddresses ServerAddresses() const {
      return {server.Url("/kav/rssmenu.xml"), server.Url("/cgi-bin/ticker/getmorvno.cgi"), ""};
    }
    // The addresses have to be set before Create, which sets the loading and refresh going. The
    // wait at the end lets callers check the final menu, files and request counts straight away.
    void Start(const CMainFrame::RecommendAddresses& addresses) {
      frame = std::make_unique<RecordingFrame>(settings, profile, messages);
      frame->SetRecommendAddresses(addresses);
      QVERIFY(frame->Create());
      frame->WaitRecommendRefresh();
    }
    QString StoredId() const {
      return QSettings(QStringLiteral("Morv"), QStringLiteral("COMMON"))
          .value(QStringLiteral("morv_id"), QStringLiteral("<none>"))
          .toString();
    }
    // Gives null both when the action's widget is no tool button and when the button has no menu;
    // the latter is what the placeholder case expects.
    QMenu* DropDown() const {
      auto* button =
          qobject_cast<QToolButton*>(frame->findChild<QToolBar*>(QStringLiteral("toolbar59392"))
                                         ->widgetForAction(frame->Action(cmd::kRecommend)));
      return button ? button->menu() : nullptr;
    }
  };

 private slots:
  void FirstStartShowsTheShippedMenuAndHelpPage() {
    Fixture f;
    f.Start({});                        // no hosts: nothing is asked
    QVERIFY(FileExists(f.MenuPath()));  // the shipped file was copied in
    QMenu* plain = f.frame->RecommendMenuBarPopup();
    QCOMPARE(plain->title(), QStringLiteral("精彩推荐(&R)"));
    QVERIFY(f.frame->menuBar()->actions().contains(plain->menuAction()));
    QAction* first = FindEntry(plain, QStringLiteral("BBC中文网"));
    QVERIFY(first);
    QCOMPARE(first->data().toInt(), cmd::kRecommendFirst);
    // The menu bar and the toolbar button hold two separate copies of the menu, so entries are
    // looked up in each.
    QVERIFY(f.DropDown() == f.frame->RecommendMenu()->GetMenu());
    QVERIFY(FindEntry(f.DropDown(), QStringLiteral("科学松鼠会")));

    first->trigger();
    f.frame->Action(cmd::kRecommend)->trigger();  // the button's main part: the first entry
    const QString bbc = QStringLiteral("https://feeds.bbci.co.uk/zhongwen/simp/rss.xml");
    QCOMPARE(f.frame->shown, QStringList({bbc, bbc}));

    f.frame->Action(cmd::kHelp)->trigger();
    QCOMPARE(f.frame->shown.size(), 3);
    const QString help = f.frame->shown.last();
    QVERIFY(
        help.startsWith(QStringLiteral("file://") + QString::fromStdString(GetPrivateTempDir())));
    QVERIFY(ReadFileBytes(help.mid(7).toStdString()).find("砾舟RSS阅读器 帮助") !=
            std::string::npos);
  }

  void HelpGoesToTheHelpAddressWhenThereIsOne() {
    Fixture f;
    f.Start({"", "", "http://help.example.com/kav/rsshelp.html"});
    f.frame->Action(cmd::kHelp)->trigger();
    QCOMPARE(f.frame->shown,
             QStringList({QStringLiteral("http://help.example.com/kav/rsshelp.html")}));
  }

  void ColoursShowInTheDropDownOnly() {
    Fixture f;
    // The colour digits run blue, green, red: "0000ff" must show red and "ff0000" blue. "zz" is no
    // colour and must look like the entry that gives none.
    WriteFileBytes(f.MenuPath(),
                   MenuXml("<item name=\"红红红红红红\" url=\"http://r/\" color=\"0000ff\"/>"
                           "<item name=\"蓝蓝蓝蓝蓝蓝\" url=\"http://b/\" color=\"ff0000\"/>"
                           "<item name=\"黑黑黑黑黑黑\" url=\"http://k/\" color=\"zz\"/>"
                           "<item name=\"平平平平平平\" url=\"http://p/\"/>"));
    f.Start({});
    const struct {
      const char* text;
      int red, blue;  // pixels expected: some or none
    } rows[] = {{"红红红红红红", 1, 0},
                {"蓝蓝蓝蓝蓝蓝", 0, 1},
                {"黑黑黑黑黑黑", 0, 0},
                {"平平平平平平", 0, 0}};
    for (QMenu* menu : {f.DropDown(), f.frame->RecommendMenuBarPopup()}) {
      const bool coloured = menu == f.DropDown();
      menu->popup(QPoint(0, 0));
      QVERIFY(QTest::qWaitForWindowExposed(menu));
      // The active entry is painted with a highlight, which could change the colours being
      // counted, so none may be active when the picture is taken.
      menu->setActiveAction(nullptr);
      const QImage shot = menu->grab().toImage();
      for (const auto& row : rows) {
        const QRect area = menu->actionGeometry(FindEntry(menu, QString::fromUtf8(row.text)));
        // Both sides are yes or no: more than 10 pixels of the hue, and whether they are due. The
        // red entry must pass 10 for red in the drop-down but stay at 10 or below in the menu bar
        // copy.
        QCOMPARE(CountHue(shot, area, 0) > 10, coloured && row.red);
        QCOMPARE(CountHue(shot, area, 2) > 10, coloured && row.blue);
      }
      menu->close();
    }
  }

  // The root element decides: under rss even a well-formed item with a name and an address is not
  // taken as a menu entry.
  void FileThatIsNoMenuKeepsThePlaceholder() {
    Fixture f;
    WriteFileBytes(f.MenuPath(),
                   "<?xml version=\"1.0\"?><rss><item name=\"x\" url=\"http://x/\"/></rss>");
    f.Start({});
    QMenu* placeholder = f.frame->RecommendMenuBarPopup();
    QCOMPARE(placeholder->menuAction()->data().toInt(), cmd::kRecommendPlaceholder);
    QVERIFY(placeholder->actions().isEmpty());
    QVERIFY(f.DropDown() == nullptr);
    f.frame->Action(cmd::kRecommend)->trigger();
    QVERIFY(f.frame->shown.isEmpty());
  }

  // A menu file far larger than a menu (a 100 MB one was left in a state folder) is not read at
  // all: the menu keeps its placeholder and the status bar says why. The window never waits for
  // the file: it is up, with the placeholder, before the file has been read.
  void AMenuFileOverTheBoundIsIgnoredAndSaidSo_data() {
    QTest::addColumn<int>("padding");
    QTest::addColumn<bool>("read");
    QTest::newRow("just under 1 MB") << int(kMaxMenuFileBytes) - 200 << true;
    QTest::newRow("past 1 MB") << int(kMaxMenuFileBytes) << false;
  }
  void AMenuFileOverTheBoundIsIgnoredAndSaidSo() {
    QFETCH(int, padding);
    QFETCH(bool, read);
    Fixture f;
    const std::string menu = NumberedMenu(3);
    // The 7 characters cut off are "</menu>", put back after a comment that fills the file. The
    // total is padding + 7 bytes, so the two rows give 193 bytes below the bound and 7 above it.
    // Padding must be at least the menu's size, or the unsigned subtraction wraps.
    WriteFileBytes(f.MenuPath(), menu.substr(0, menu.size() - 7) + "<!--" +
                                     std::string(static_cast<size_t>(padding) - menu.size(), 'x') +
                                     "--></menu>");
    // Start is not used here because it waits for the load; the placeholder has to be seen between
    // Create and that wait.
    f.frame = std::make_unique<RecordingFrame>(f.settings, f.profile, f.messages);
    QVERIFY(f.frame->Create());
    QCOMPARE(f.frame->RecommendMenuBarPopup()->menuAction()->data().toInt(),
             cmd::kRecommendPlaceholder);
    f.frame->WaitRecommendRefresh();
    const QString status = f.frame->findChild<QLabel*>(QStringLiteral("statusText"))->text();
    if (read) {
      QVERIFY(FindEntry(f.frame->RecommendMenuBarPopup(), QStringLiteral("n2")));
      QCOMPARE(status, QStringLiteral("就绪"));
    } else {
      QCOMPARE(f.frame->RecommendMenuBarPopup()->menuAction()->data().toInt(),
               cmd::kRecommendPlaceholder);
      QCOMPARE(status, QStringLiteral("推荐频道菜单文件 menu.xml 超过 1 MB，没有读入。"));
    }
  }

  void OnlyWebAddressesAreOpened() {
    Fixture f;
    // The upper-case scheme checks that letter case does not matter, and the entry without a url
    // that a missing address opens nothing.
    WriteFileBytes(f.MenuPath(), MenuXml("<item name=\"file\" url=\"file:///etc/passwd\"/>"
                                         "<item name=\"script\" url=\"javascript:alert(1)\"/>"
                                         "<item name=\"none\"/>"
                                         "<item name=\"web\" url=\"HTTPS://example.com/a.xml\"/>"));
    f.Start({});
    for (const char* name : {"file", "script", "none", "web"})
      FindEntry(f.DropDown(), QString::fromUtf8(name))->trigger();
    QCOMPARE(f.frame->shown, QStringList({QStringLiteral("HTTPS://example.com/a.xml")}));
  }

  void EntriesNumberedAbove33000DoNothing() {
    Fixture f;
    // Each of the 60 entries takes one number in the menu bar copy and one in the drop-down. The
    // first build covers 32800 to 32919, and rebuilds go on counting instead of starting over.
    WriteFileBytes(f.MenuPath(), NumberedMenu(60));  // 120 numbers a build
    f.Start({});
    f.frame->RebuildRecommendMenu(false);  // 32920 ... 33039
    // The rebuild finishes in the background; waiting keeps the next one from starting before this
    // one has its numbers.
    f.frame->WaitRecommendRefresh();
    f.frame->RebuildRecommendMenu(false);  // 33040 ... 33159
    f.frame->WaitRecommendRefresh();
    QAction* plain = FindEntry(f.frame->RecommendMenuBarPopup(), QStringLiteral("n0"));
    QCOMPARE(plain->data().toInt(), 33040);
    plain->trigger();
    FindEntry(f.DropDown(), QStringLiteral("n59"))->trigger();
    QVERIFY(f.frame->shown.isEmpty());
    // The address is still on record for a number above 33000, so it is choosing the entry that
    // has no effect, not the lookup. 33160 is one past the last number given out and yields an
    // empty string.
    QCOMPARE(f.frame->RecommendMenu()->GetUrl(33040), std::string("http://example.com/0"));
    QCOMPARE(f.frame->RecommendMenu()->GetUrl(33160), std::string());
    f.frame->Action(cmd::kRecommend)->trigger();  // 32800 still leads to its address
    QCOMPARE(f.frame->shown, QStringList({QStringLiteral("http://example.com/0")}));
  }

  void OldCacheIsRefreshedOnceWithTheIdentifierAsUserAgent() {
    Fixture f;
    WriteFileBytes(f.MenuPath(), NumberedMenu(1));
    // Two days back can never fall on the same day of the month as today, since every month has at
    // least 28 days.
    SetWritten(f.MenuPath(), std::time(nullptr) - 2 * 24 * 3600);  // another day of the month
    f.server.Serve("/cgi-bin/ticker/getmorvno.cgi", Answer(200, "abc1234"));
    const std::string fresh = MenuXml("<item name=\"新的\" url=\"http://fresh.example.com/\"/>");
    f.server.Serve("/kav/rssmenu.xml", Answer(200, fresh));
    f.Start(f.ServerAddresses());
    QCOMPARE(f.server.Hits("/cgi-bin/ticker/getmorvno.cgi"), 1);
    QCOMPARE(f.server.Hits("/kav/rssmenu.xml"), 1);
    // The identifier sits between "QZ_R1000_" and "__", so it has to be fetched before the menu
    // is. Matching up to the line end rules out anything extra after it.
    QVERIFY(f.server.LastRequestHeaders("/kav/rssmenu.xml")
                .find("User-Agent: QZ_R1000_abc1234__\r\n") != std::string::npos);
    QCOMPARE(f.StoredId(), QStringLiteral("abc1234"));
    QCOMPARE(ReadFileBytes(f.MenuPath()), fresh);
    // Both copies were rebuilt; the new entries lead to their addresses.
    QVERIFY(!FindEntry(f.frame->RecommendMenuBarPopup(), QStringLiteral("n0")));
    FindEntry(f.frame->RecommendMenuBarPopup(), QStringLiteral("新的"))->trigger();
    FindEntry(f.DropDown(), QStringLiteral("新的"))->trigger();
    QCOMPARE(f.frame->shown, QStringList({QStringLiteral("http://fresh.example.com/"),
                                          QStringLiteral("http://fresh.example.com/")}));
    // A second build of the frame the same day asks nothing.
    f.frame.reset();
    // The refresh has just rewritten menu.xml, so the file now carries today's date and the count
    // stays at 1.
    f.Start(f.ServerAddresses());
    QCOMPARE(f.server.Hits("/kav/rssmenu.xml"), 1);
  }

  void IdentifierAnswers_data() {
    QTest::addColumn<QString>("stored");  // morv_id before the start, or empty
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QByteArray>("agent");  // expected User-Agent, or empty for none
    QTest::newRow("14 bytes") << "" << true << QByteArray("abcdefghijklmn") << 1 << "abcdefghijklmn"
                              << QByteArray("QZ_R1000_abcdefghijklmn__");
    // 14 bytes is the longest answer kept. One byte more is stored as an empty string, not cut
    // short, and the agent then has nothing between its fixed parts: "QZ_R1000_" + "__" gives
    // three underscores in a row.
    QTest::newRow("15 bytes stored empty")
        << "" << true << QByteArray("abcdefghijklmno") << 1 << "" << QByteArray("QZ_R1000___");
    QTest::newRow("known identifier not asked again")
        << "known" << true << QByteArray("other") << 0 << "known" << QByteArray("QZ_R1000_known__");
    QTest::newRow("unreachable service: the key is made, nothing else")
        << "" << false << QByteArray() << 0 << "" << QByteArray();
  }
  void IdentifierAnswers() {
    QFETCH(QString, stored);
    QFETCH(bool, reachable);
    QFETCH(QByteArray, answer);
    QFETCH(int, asked);
    QFETCH(QString, storedAfter);
    QFETCH(QByteArray, agent);
    Fixture f;
    // This has to follow the Fixture, whose constructor redirects QSettings, and come before the
    // start, which looks for a known identifier.
    if (!stored.isEmpty())
      QSettings(QStringLiteral("Morv"), QStringLiteral("COMMON")).setValue("morv_id", stored);
    f.server.Serve("/cgi-bin/ticker/getmorvno.cgi", Answer(200, answer.toStdString()));
    f.server.Serve("/kav/rssmenu.xml", Answer(200, NumberedMenu(2)));
    CMainFrame::RecommendAddresses addresses = f.ServerAddresses();
    if (!reachable) {
      // The server lives only to the end of this block. Its address outlasts it, so the frame
      // later asks a port where that server no longer listens.
      HttpTestServer gone;
      addresses.clientId = gone.Url("/cgi-bin/ticker/getmorvno.cgi");
    }
    f.Start(addresses);  // no menu.xml yet: a refresh is due
    QCOMPARE(f.server.Hits("/cgi-bin/ticker/getmorvno.cgi"), asked);
    QCOMPARE(f.StoredId(), storedAfter);
    const std::string headers = f.server.LastRequestHeaders("/kav/rssmenu.xml");
    // An empty expectation means that the header must be absent altogether, not sent with an empty
    // value.
    if (agent.isEmpty()) {
      QVERIFY(headers.find("User-Agent") == std::string::npos);
    } else {
      QVERIFY(headers.find("User-Agent: " + agent.toStdString() + "\r\n") != std::string::npos);
    }
  }

  void ErrorPageLeavesMenuXmlAsItWas() {
    Fixture f;
    const std::string cached = NumberedMenu(3);
    WriteFileBytes(f.MenuPath(), cached);
    SetWritten(f.MenuPath(), std::time(nullptr) - 2 * 24 * 3600);
    f.server.Serve("/cgi-bin/ticker/getmorvno.cgi", Answer(200, "id"));
    f.server.Serve("/kav/rssmenu.xml", Answer(404, "<html><body>Not Found</body></html>"));
    f.Start(f.ServerAddresses());
    // The hit shows that a refresh did take place, so the unchanged file below comes from turning
    // the 404 reply down, not from skipping the request.
    QCOMPARE(f.server.Hits("/kav/rssmenu.xml"), 1);
    QCOMPARE(ReadFileBytes(f.MenuPath()), cached);
    QVERIFY(FindEntry(f.frame->RecommendMenuBarPopup(), QStringLiteral("n2")));
  }
};

int main(int argc, char** argv) {
  // Proxy variables are read in lower and upper case, so both forms are cleared. This happens
  // before the application and its worker threads exist, because changing the environment while
  // other threads read it is not thread-safe.
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    unsetenv(name);
  setenv("no_proxy", "*", 1);
  QApplication app(argc, argv);
  RecommendTest test;
  // qExec returns 0 when all tests pass and a non-zero value otherwise, which becomes the exit
  // status.
  return QTest::qExec(&test, argc, argv);
}

#include "recommend_test.moc"
