// The browsers' rules that need no web engine: which navigations are taken, which local files a
// page may reach, when the start page is copied, and how the address box completes.

#include <ctime>
#include <string>

#include <sys/stat.h>
#include <utime.h>

#include <QLineEdit>
#include <QtTest>

#include "platform/paths.h"
#include "support/temp_dir.h"
#include "views/address_combo_box.h"
#include "views/html_view_ex.h"
#include "views/local_file_interceptor.h"
#include "views/navigation_rules.h"

namespace {

// Types `keys` into the line edit: '\b' is Backspace, '\x7f' Delete, anything else itself.
void Type(QLineEdit* edit, const QString& keys) {
  for (const QChar c : keys) {
    if (c == QLatin1Char('\b')) {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else if (c == QChar(0x7f)) {
      QTest::keyClick(edit, Qt::Key_Delete);
    } else {
      // Characters outside Latin-1 become 0 here, so the test keys have to stay within it. The
      // clicks reach the widget one by one, which lets it react after each key as it would for a
      // user.
      QTest::keyClick(edit, c.toLatin1());
    }
  }
}

// Sets access and modification time alike, in whole seconds, so two files can be given exactly
// equal times. A failed QVERIFY leaves only this helper; the calling test runs on.
void SetModifiedTime(const std::string& path, time_t when) {
  struct utimbuf times = {when, when};
  QVERIFY(utime(path.c_str(), &times) == 0);
}

}  // namespace

// Qt Test finds the private slots through the meta-object and pairs them by name: a slot ending in
// _data fills a table, then the slot without that ending runs once per row. Renaming one of a pair
// without the other separates them. QFETCH likewise finds a column by its name and type, so both
// must agree with addColumn.
class BrowserRulesTest : public QObject {
  Q_OBJECT

 private slots:
  void classifiesNavigations_data();
  void classifiesNavigations();
  void decidesFolderMembership_data();
  void decidesFolderMembership();
  void refusesFileRequestsOutsideThePagesFolder_data();
  void refusesFileRequestsOutsideThePagesFolder();
  void copiesTheStartPageWhenMissingOrOlder_data();
  void copiesTheStartPageWhenMissingOrOlder();
  void completesTypedAddresses_data();
  void completesTypedAddresses();
};

// ---- the rules, without an engine ----

void BrowserRulesTest::classifiesNavigations_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("byProgram");
  // Carried as an int, so the enum need not be made known to Qt's meta type system.
  QTest::addColumn<int>("verdict");
  // The same folder that the test hands to ClassifyNavigation as a plain path, here written as a
  // file address.
  const QString own = QStringLiteral("file:///run/user/1/gleanpost/");
  auto row = [](const char* name, const QString& url, bool byProgram, NavigationVerdict v) {
    QTest::newRow(name) << url << byProgram << static_cast<int>(v);
  };
  row("http link", QStringLiteral("http://example.com/a.html"), false, NavigationVerdict::kWebPage);
  row("https link", QStringLiteral("https://example.com/"), false, NavigationVerdict::kWebPage);
  row("our page", own + QStringLiteral("Morv_Gleanpost_Des.html"), false,
      NavigationVerdict::kLocalPage);
  row("about:blank", QStringLiteral("about:blank"), false, NavigationVerdict::kLocalPage);
  row("file link elsewhere", QStringLiteral("file:///etc/passwd"), false,
      NavigationVerdict::kRefuse);
  // Begins with the folder's address, yet the four steps up cancel run, user, 1 and gleanpost and
  // lead to /etc/passwd. Comparing the beginning of the text alone would let it through.
  row("file link climbing out", own + QStringLiteral("../../../../etc/passwd"), false,
      NavigationVerdict::kRefuse);
  // A file outside the folder is refused to a link but accepted when the program itself opens it;
  // the data addresses below follow the same split.
  row("typed file elsewhere", QStringLiteral("file:///home/me/page.html"), true,
      NavigationVerdict::kLocalPage);
  row("data link", QStringLiteral("data:text/html,<b>x</b>"), false, NavigationVerdict::kRefuse);
  row("data by program", QStringLiteral("data:text/html,<b>x</b>"), true,
      NavigationVerdict::kLocalPage);
  row("ftp link", QStringLiteral("ftp://example.com/a"), false, NavigationVerdict::kRefuse);
  // Opening by the program does not lift every limit: about:blank is accepted, other about pages
  // are not.
  row("other about page", QStringLiteral("about:config"), true, NavigationVerdict::kRefuse);
  row("xml any case", QStringLiteral("http://example.com/Feed.XML"), false,
      NavigationVerdict::kAddChannel);
  row("xml typed", QStringLiteral("http://example.com/rss.xml"), true,
      NavigationVerdict::kAddChannel);
  // The whole address has to end in .xml, and this one ends in its query.
  row("xml only at the end", QStringLiteral("http://example.com/a.xml?x=1"), false,
      NavigationVerdict::kWebPage);
  // Matches two rules at once, which fixes their order: window.close is looked for before the .xml
  // ending, and letter case does not matter.
  row("window.close anywhere", QStringLiteral("http://example.com/Window.Close/a.xml"), false,
      NavigationVerdict::kCloseWindow);
  // A data address contains the page's own text. The rules that look at the address text must skip
  // it, or an article that merely mentions window.close() would close the window; the next row
  // shows the same for text ending in .xml.
  row("content mentioning window.close",
      QStringLiteral("data:text/html;charset=gb18030,%3Cp%3Ewindow.close()%3C/p%3E"), true,
      NavigationVerdict::kLocalPage);
  row("content ending in .xml", QStringLiteral("data:text/html,see%20feed.xml"), true,
      NavigationVerdict::kLocalPage);
}

void BrowserRulesTest::classifiesNavigations() {
  QFETCH(QString, url);
  QFETCH(bool, byProgram);
  QFETCH(int, verdict);
  QCOMPARE(static_cast<int>(
               ClassifyNavigation(QUrl(url), byProgram, QStringLiteral("/run/user/1/gleanpost/"))),
           verdict);
}

void BrowserRulesTest::decidesFolderMembership_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("folder");
  QTest::addColumn<bool>("inside");
  // Qt Test stores a plain string literal streamed into a row as a QString, which is what these
  // columns expect. The folder is given both with and without its final slash, and the answer must
  // not depend on it.
  QTest::newRow("inside") << "/a/b/page.html"
                          << "/a/b/" << true;
  QTest::newRow("below") << "/a/b/c/x.png"
                         << "/a/b" << true;
  // The folder does not count as a file inside itself.
  QTest::newRow("folder itself") << "/a/b/"
                                 << "/a/b" << false;
  // /a/bc starts with the text /a/b, so the comparison has to include the separator after the
  // folder's name.
  QTest::newRow("sibling with same start") << "/a/bc/x.png"
                                           << "/a/b" << false;
  // Resolves to /etc/passwd before it is judged.
  QTest::newRow("climbing out") << "/a/b/../../etc/passwd"
                                << "/a/b" << false;
  // Resolves to /a/b/x.png, so dot segments alone are no reason to refuse.
  QTest::newRow("dot segments inside") << "/a/b/./c/../x.png"
                                       << "/a/b" << true;
  QTest::newRow("empty path") << ""
                              << "/a/b" << false;
}

void BrowserRulesTest::decidesFolderMembership() {
  QFETCH(QString, path);
  QFETCH(QString, folder);
  QFETCH(bool, inside);
  QCOMPARE(IsFileInFolder(path, folder), inside);
}

void BrowserRulesTest::refusesFileRequestsOutsideThePagesFolder_data() {
  QTest::addColumn<QString>("request");
  // The page on whose behalf the request is made; its folder decides which local files are within
  // reach.
  QTest::addColumn<QString>("firstParty");
  QTest::addColumn<bool>("isPage");
  QTest::addColumn<bool>("allowed");
  const QString page = QStringLiteral("file:///run/g/Morv_Gleanpost_Des.html");
  QTest::newRow("picture beside the page") << "file:///run/g/a.png" << page << false << true;
  QTest::newRow("system file") << "file:///etc/passwd" << page << false << false;
  // Resolves to /run/x/a.png, which lies beside the page's folder and not in it.
  QTest::newRow("climbing out") << "file:///run/g/../x/a.png" << page << false << false;
  // The folder rule concerns local files; a web address passes even from a local page.
  QTest::newRow("web picture") << "http://example.com/a.png" << page << false << true;
  // A web page gets no local file at all, not even one that a local page in that folder could
  // load. A data page has no folder and is treated alike.
  QTest::newRow("file from a web page") << "file:///run/g/a.png"
                                        << "http://example.com/" << false << false;
  QTest::newRow("file from a data page") << "file:///run/g/a.png"
                                         << "data:text/html,x" << false << false;
  // Here the request is the page itself, not something the page loads.
  QTest::newRow("a page being opened") << "file:///home/me/a.html"
                                       << "file:///home/me/a.html" << true << true;
}

void BrowserRulesTest::refusesFileRequestsOutsideThePagesFolder() {
  QFETCH(QString, request);
  QFETCH(QString, firstParty);
  QFETCH(bool, isPage);
  QFETCH(bool, allowed);
  QCOMPARE(CLocalFileInterceptor::IsAllowed(QUrl(request), QUrl(firstParty), isPage), allowed);
}

void BrowserRulesTest::copiesTheStartPageWhenMissingOrOlder_data() {
  QTest::addColumn<bool>("haveCopy");
  QTest::addColumn<bool>("haveSource");
  // For example, 60 puts the source at 1700000060 against the copy's 1700000000, and -60 puts it
  // at 1699999940.
  QTest::addColumn<int>("sourceAge");  // seconds the source is newer than the copy
  QTest::addColumn<bool>("readOnlyCopy");
  // What the copy holds afterwards: "new" when it was taken from the source, "old" when it was
  // left alone.
  QTest::addColumn<QString>("expected");
  QTest::newRow("no copy yet") << false << true << 0 << false << "new";
  QTest::newRow("newer source") << true << true << 60 << false << "new";
  // Write protection on an outdated copy must not keep it from being replaced.
  QTest::newRow("newer source, read-only copy") << true << true << 60 << true << "new";
  QTest::newRow("older source") << true << true << -60 << false << "old";
  // Equal times leave the copy alone; the source has to be strictly newer.
  QTest::newRow("same time") << true << true << 0 << false << "old";
  // Without a source the existing copy must survive.
  QTest::newRow("no source") << true << false << 0 << false << "old";
  QTest::newRow("neither") << false << false << 0 << false << "";
}

void BrowserRulesTest::copiesTheStartPageWhenMissingOrOlder() {
  QFETCH(bool, haveCopy);
  QFETCH(bool, haveSource);
  QFETCH(int, sourceAge);
  QFETCH(bool, readOnlyCopy);
  QFETCH(QString, expected);
  TempDir dir;
  const std::string source = dir.File("source.html");
  const std::string copy = dir.File("intro.html");
  // A fixed moment, so the outcome does not depend on the clock or on how fast the files are
  // written.
  const time_t base = 1700000000;
  if (haveCopy) {
    WriteFileBytes(copy, "old");
    // Comes after the write, which would itself set the modification time to now.
    SetModifiedTime(copy, base);
    // Comes last, so that the protection does not hinder preparing the copy.
    if (readOnlyCopy) chmod(copy.c_str(), 0444);
  }
  if (haveSource) {
    WriteFileBytes(source, "new");
    SetModifiedTime(source, base + sourceAge);
  }
  CHtmlViewEx::UpdateStartPageCopy(source, copy);
  // A copy that does not exist reads as empty text, which is what the row with neither file
  // expects.
  QCOMPARE(QString::fromStdString(FileExists(copy) ? ReadFileBytes(copy) : std::string()),
           expected);
}

// ---- the address box ----

void BrowserRulesTest::completesTypedAddresses_data() {
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("text");
  // The part that was filled in stays selected, so the next key typed replaces it.
  QTest::addColumn<QString>("selected");
  // Deliberately not in alphabetical order: "ht" fits both entries, and the one listed first wins.
  const QStringList two = {QStringLiteral("http://b.com/"), QStringLiteral("http://a.com/")};
  QTest::newRow("first entry that begins so") << two << "ht"
                                              << "http://b.com/"
                                              << "tp://b.com/";
  // The eight typed characters are replaced by the entry's own spelling, and the selection begins
  // after them, at ".com/".
  QTest::newRow("case ignored, entry's case shown") << two << "HTTP://A"
                                                    << "http://a.com/"
                                                    << ".com/";
  QTest::newRow("no entry begins so") << two << "x"
                                      << "x"
                                      << "";
  QTest::newRow("typing over the filled-in rest") << two << "http://a.c"
                                                  << "http://a.com/"
                                                  << "om/";
  QTest::newRow("backspace fills nothing in")
      << QStringList{QStringLiteral("http://abc/")} << "http://a\b"
      << "http://a"
      << "";
  QTest::newRow("delete fills nothing in")
      << QStringList{QStringLiteral("http://abc/")} << "http://a\x7f"
      << "http://a"
      << "";
  QTest::newRow("typing again after backspace")
      << QStringList{QStringLiteral("http://abc/")} << "http://a\bb"
      << "http://abc/"
      << "c/";
  QTest::newRow("empty list") << QStringList() << "abc"
                              << "abc"
                              << "";
}

void BrowserRulesTest::completesTypedAddresses() {
  QFETCH(QStringList, entries);
  QFETCH(QString, keys);
  QFETCH(QString, text);
  QFETCH(QString, selected);
  CAddressComboBox box;
  for (const QString& entry : entries)
    box.AppendUrl(entry);
  // A QComboBox normally selects the first item added to it. The box has to stay blank here, or
  // the typed keys would mix with that entry's text.
  QCOMPARE(box.currentText(), QString());
  Type(box.lineEdit(), keys);
  QCOMPARE(box.lineEdit()->text(), text);
  QCOMPARE(box.lineEdit()->selectedText(), selected);
}

// Returns 0 when all tests pass. The address box is a widget, so the caller must have created a
// QApplication first.
int RunBrowserRulesTests(int argc, char** argv) {
  BrowserRulesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "browser_rules_test.moc"
