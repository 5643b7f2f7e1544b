/*
 * Drives a CTreeViewEx through its methods and through simulated mouse and key events, then checks
 * labels, images, selection and channel records. Most tests build a Fixture, which fills the tree
 * with one small sample, so records 0 to 4 are 要闻, 体育, 数码, 显卡 and 杂谈, and the index literals in
 * the tests rely on that order. Tests that need focus, an editor or pixels show the window first.
 * Message boxes go to a fake that notes them and answers at once. The _data functions supply rows,
 * and each row runs with a fresh Fixture.
 */
#include "views/tree_view_ex.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "chrome/message_box.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "views/channel_tree_delegate.h"

namespace {

// Show notes the text and icon and returns the caller's default answer at once, so no test waits
// for a click. Both lists grow by one for each call, so the same index in each belongs to the same
// box.
class FakeMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString& text, Icon icon, Buttons, Answer defaultAnswer) override {
    texts << text;
    icons.push_back(icon);
    return defaultAnswer;
  }
  QStringList texts;
  std::vector<Icon> icons;
};

// Four plain pictures, one colour each, so a grab shows which image a node paints.
const QColor kImageColours[4] = {QColor(0, 160, 0), QColor(160, 0, 0), QColor(0, 0, 160),
                                 QColor(160, 160, 0)};

// The images are made on call and not as globals, because a QPixmap needs the application object
// to exist first. Their order matters: the tests expect index 0 for an open group, 1 for a closed
// one and 2 for a channel.
std::array<QIcon, 4> ColouredImages() {
  std::array<QIcon, 4> images;
  for (size_t i = 0; i < images.size(); ++i) {
    QPixmap pixmap(CTreeViewEx::kImageSize, CTreeViewEx::kImageSize);
    pixmap.fill(kImageColours[i]);
    images[i] = QIcon(pixmap);
  }
  return images;
}

// The name must be in the program's code page, so callers pass Chinese names through Cp(). Fields
// not set here keep the defaults of ChannelEntry.
ChannelEntry Channel(const std::string& name, const std::string& link, int unread = 0,
                     int all = 0) {
  ChannelEntry entry;
  entry.strName = name;
  entry.strLink = link;
  entry.nUnReadNewsNum = unread;
  entry.nAllNewsNum = all;
  return entry;
}

// The program's code-page bytes for a text written here in UTF-8.
std::string Cp(const char* utf8) { return FromQString(QString::fromUtf8(utf8)); }

QString Text(const QTreeWidgetItem* item) { return item->text(0); }

// A window holding the tree (and a line edit to take the focus away), with a small sample:
//   新闻 { 要闻(3/20), 体育(0/5) }, 科技 { 数码(1/2), 硬件 { 显卡(0/0) } }, 杂谈(0/0)
struct Fixture {
  // Declared before window and so destroyed after it: window deletes the view, which was
  // constructed with this box.
  FakeMessageBox messages;
  QWidget window;
  // Owned by window as a child widget, like the line edit, so the Fixture does not delete either.
  CTreeViewEx* view;
  QLineEdit* other;
  // The tree owns its nodes. After DeleteNode the tests leave the pointers to removed nodes alone,
  // and after MoveChannel they go on with the node it returns or with NodeOf.
  QTreeWidgetItem* news;
  QTreeWidgetItem* headlines;
  QTreeWidgetItem* sports;
  QTreeWidgetItem* tech;
  QTreeWidgetItem* gadgets;
  QTreeWidgetItem* hardware;
  QTreeWidgetItem* cards;
  QTreeWidgetItem* loose;

  Fixture() {
    auto* layout = new QVBoxLayout(&window);
    view = new CTreeViewEx(messages, &window);
    other = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(other);
    window.resize(260, 320);
    view->SetImages(ColouredImages());
    // The order of the inserts fixes the record numbers. Only channels take one, so 显卡 is record 3
    // although three groups are inserted before it. A new channel placed in between would shift
    // the indexes used throughout the tests.
    news = view->InsertGroupNode(Cp("新闻"), nullptr);
    ChannelEntry e = Channel(Cp("要闻"), "http://news.example.com/top.xml", 3, 20);
    headlines = view->InsertChannelNode(e, news);
    e = Channel(Cp("体育"), "http://news.example.com/sports.xml", 0, 5);
    sports = view->InsertChannelNode(e, news);
    tech = view->InsertGroupNode(Cp("科技"), nullptr);
    e = Channel(Cp("数码"), "http://tech.example.com/rss", 1, 2);
    gadgets = view->InsertChannelNode(e, tech);
    hardware = view->InsertGroupNode(Cp("硬件"), tech);
    e = Channel(Cp("显卡"), "http://tech.example.com/cards");
    cards = view->InsertChannelNode(e, hardware);
    e = Channel(Cp("杂谈"), "http://misc.example.com/");
    loose = view->InsertChannelNode(e, nullptr);
  }

  // Returns false if the window does not become active in time, so callers wrap it in QVERIFY.
  // Keyboard focus depends on an active window.
  bool Show() {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
  }

  // The data rows are built before any Fixture exists, so they name a node by text and the test
  // looks it up here. "none" gives null, and a name missing from the map makes at() throw.
  QTreeWidgetItem* Node(const QString& name) const {
    const std::map<QString, QTreeWidgetItem*> nodes = {
        {"news", news},   {"headlines", headlines}, {"sports", sports},
        {"tech", tech},   {"gadgets", gadgets},     {"hardware", hardware},
        {"cards", cards}, {"loose", loose},         {"none", nullptr}};
    return nodes.at(name);
  }

  // In viewport coordinates, as the simulated mouse events need. A node under a closed group has
  // no visible rectangle, so its ancestors must be expanded first.
  QPoint LabelPoint(QTreeWidgetItem* item) const { return view->visualItemRect(item).center(); }

  // Qt hides a closed editor and deletes it later, so it can still be among the children. Only a
  // visible one counts as an open edit, and null means there is none.
  QLineEdit* Editor() const {
    for (QLineEdit* edit : view->viewport()->findChildren<QLineEdit*>()) {
      if (edit->isVisible()) return edit;
    }
    return nullptr;
  }
};

// Compares two trees depth first. Entry numbers are not compared with each other: each is looked
// up in its own tree, so the two may number their channels differently. A failed QCOMPARE returns
// only from this function, so callers must ask currentTestFailed() themselves.
void ExpectSameNodes(const std::vector<ChannelTreeNode>& actual, const ChannelTree& actualTree,
                     const std::vector<ChannelTreeNode>& expected,
                     const ChannelTree& expectedTree) {
  // Checked first, because the loop indexes both lists by the size of the first.
  QCOMPARE(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    const ChannelTreeNode& a = actual[i];
    const ChannelTreeNode& e = expected[i];
    QCOMPARE(a.isGroup, e.isGroup);
    if (a.isGroup) {
      QCOMPARE(a.name, e.name);
      QCOMPARE(a.open, e.open);
      ExpectSameNodes(a.children, actualTree, e.children, expectedTree);
      // Without this, a failure inside a nested group would be followed by more comparisons at
      // this level.
      if (QTest::currentTestFailed()) return;
      continue;
    }
    // For a channel, entry is an index into the entries of the tree it came from; at() throws if
    // it is out of range.
    const ChannelEntry& ra = actualTree.entries.at(static_cast<size_t>(a.entry));
    const ChannelEntry& re = expectedTree.entries.at(static_cast<size_t>(e.entry));
    QCOMPARE(ra.strName, re.strName);
    QCOMPARE(ra.strLink, re.strLink);
    QCOMPARE(ra.nAllNewsNum, re.nAllNewsNum);
    QCOMPARE(ra.nUnReadNewsNum, re.nUnReadNewsNum);
    QCOMPARE(ra.bSelected, re.bSelected);
    QCOMPARE(ra.nTTU, re.nTTU);
    QCOMPARE(ra.nMaxNewsNum, re.nMaxNewsNum);
  }
}

// The temporary stream is closed at the end of the statement, so the data is written when the
// function returns. The content does not matter, as the tests only ask whether the file exists.
void WriteFile(const std::string& path) { std::ofstream(path) << "data"; }

}  // namespace

// Qt Test finds the tests through the meta-object and runs the private slots in the order
// declared. A slot whose name ends in _data is not a test itself: it is called first to fill the
// rows of the slot it is named after.
class TreeViewExTest : public QObject {
  Q_OBJECT
 private slots:
  // A channel name holding bidirectional controls is painted without them.
  void bidirectionalControlsAreNotPainted() {
    Fixture f;
    // U+202E makes the text after it run from right to left, so painted as it came this name would
    // read "liveexe.jpg".
    ChannelEntry e = Channel(Cp("live\u202Egpj.exe"), "http://x.example/rss", 1, 2);
    QTreeWidgetItem* item = f.view->InsertChannelNode(e, nullptr);
    // displayText() belongs to QStyledItemDelegate, while itemDelegate() returns the abstract
    // base, hence the cast.
    const auto* delegate = qobject_cast<QStyledItemDelegate*>(f.view->itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(item->text(0), QLocale()), QStringLiteral("livegpj.exe(1/2)"));
    QCOMPARE(f.view->m_entries.back().strName, Cp("live\u202Egpj.exe"));  // stored as it came
  }

  // A channel's label too long for the tree keeps its counts and shortens its name instead.
  void longLabelsKeepTheirCounts() {
    const QFontMetrics metrics(QApplication::font());
    const QString name = QStringLiteral("数字生活 desktop 频道的一个很长很长的名字");
    const QString label = name + QStringLiteral("(12/345)");
    // The exact width of the label, used by the first row: a text that just fits must come back
    // whole.
    const int whole = metrics.horizontalAdvance(label);
    const int counts = metrics.horizontalAdvance(QStringLiteral("(12/345)"));
    struct Case {
      const char* what;
      QString text;
      int width;
      // Only the two ends of the result are compared, because where the name is cut depends on the
      // font.
      QString starts;
      QString ends;
    };
    // In the row with no room, the width is that of "(12/345)" alone. Nothing of the name and not
    // even the "…" fits beside it, so the label is expected to be cut at its end like any other
    // text. The gone channel's mark comes after the counts and has to survive together with them.
    const Case cases[] = {
        {"fits", label, whole, label, label},
        {"channel too long", label, whole / 2, name.left(1), QStringLiteral("…(12/345)")},
        {"group too long", name, metrics.horizontalAdvance(name) / 2, name.left(1),
         QStringLiteral("…")},
        {"no room beside the counts", label, counts, QString(), QStringLiteral("…")},
        {"gone channel too long", label + QStringLiteral("（已失效）"), whole / 2, name.left(1),
         QStringLiteral("…(12/345)（已失效）")},
    };
    for (const Case& c : cases) {
      const QString shown = ChannelTreeDelegate::ElideKeepingCounts(c.text, metrics, c.width);
      QVERIFY2(shown.startsWith(c.starts) && shown.endsWith(c.ends), c.what);
      // Keeping the counts must not make the text wider than the space it was given.
      QVERIFY2(metrics.horizontalAdvance(shown) <= c.width, c.what);
    }
  }

  void insertsNodesWithValuesImagesAndLabels();
  void clickTogglesGroups_data();
  void clickTogglesGroups();
  void rightPressSelectsAndShowsTheMenu();
  void editsStartOnlyThroughBeginRename();
  void renameThroughTheEditor_data();
  void renameThroughTheEditor();
  void editorTakesAtMost127Bytes_data();
  void editorTakesAtMost127Bytes();
  void deleteNodeFlagsRecordsAndDeletesFilesWhenAsked_data();
  void deleteNodeFlagsRecordsAndDeletesFilesWhenAsked();
  void loadAndSaveRoundTrip();
  void countsRelabelEveryChannelOfTheAddress();
  void dropRules_data();
  void dropRules();
  void moveChannelKeepsTheRecordLive();
  void dragWithTheMouse_data();
  void dragWithTheMouse();
  void selectionColours_data();
  void selectionColours();
  void aGoneChannelIsGreyed();
};

void TreeViewExTest::insertsNodesWithValuesImagesAndLabels() {
  Fixture f;
  // A group has no record, which the value -1 shows; a channel's value is the index of its record.
  QCOMPARE(CTreeViewEx::ItemValue(f.news), -1);
  QVERIFY(f.news->font(0).bold());
  QCOMPARE(CTreeViewEx::NodeImage(f.news), 1);
  // Normal and selected image differ for a newly inserted group: closed folder and open folder.
  // Inserting children, as the Fixture did, leaves both as they were.
  QCOMPARE(CTreeViewEx::NodeSelectedImage(f.news), 0);

  QCOMPARE(Text(f.headlines), QString("要闻(3/20)"));
  QVERIFY(!f.headlines->font(0).bold());
  QCOMPARE(CTreeViewEx::NodeImage(f.headlines), 2);
  QCOMPARE(CTreeViewEx::NodeSelectedImage(f.headlines), 2);
  QCOMPARE(f.headlines->parent(), f.news);

  // Records in the order inserted; each node's value is its record, each record's hItem its node.
  QCOMPARE(f.view->m_entries.size(), size_t(5));
  const QTreeWidgetItem* channels[] = {f.headlines, f.sports, f.gadgets, f.cards, f.loose};
  for (int i = 0; i < 5; ++i) {
    QCOMPARE(CTreeViewEx::ItemValue(channels[i]), i);
    QCOMPARE(f.view->NodeOf(i), channels[i]);
  }
  // One past the last record: the answer is null, not an access beyond the vector.
  QCOMPARE(f.view->NodeOf(5), nullptr);
  QCOMPARE(f.view->FindGroup(Cp("科技")), f.tech);
  QCOMPARE(f.view->FindGroup(Cp("硬件")), nullptr);  // top level only
  // The search compares whole labels of top-level nodes and does not ask whether a node is a
  // group, so a channel is found by its name with counts. The rename tests meet the same rule in
  // their duplicate check.
  QCOMPARE(f.view->FindGroup(Cp("杂谈(0/0)")), f.loose);
}

void TreeViewExTest::clickTogglesGroups_data() {
  QTest::addColumn<QString>("node");
  QTest::addColumn<QString>("clicks");  // c: press and release, d: a double click's second half
  QTest::addColumn<bool>("onExpander");
  QTest::addColumn<bool>("expanded");
  QTest::addColumn<int>("image");

  // The last column is the image expected afterwards: 0 for an open group, 1 for a closed one, 2
  // for a channel.
  QTest::newRow("one click opens") << "news"
                                   << "c" << false << true << 0;
  QTest::newRow("second click closes") << "news"
                                       << "cc" << false << false << 1;
  // Here the second press arrives as a double click event. It must not undo the toggle of the
  // first press, whereas two separate clicks do close the group again.
  QTest::newRow("double click toggles once") << "news"
                                             << "cd" << false << true << 0;
  QTest::newRow("nested group") << "hardware"
                                << "c" << false << true << 0;
  // A click on the expand button must count once. If it were handled both as a button and as a
  // click on the row, the group would end up closed.
  QTest::newRow("expand button toggles once") << "hardware"
                                              << "c" << true << true << 0;
  QTest::newRow("channel keeps its image") << "headlines"
                                           << "c" << false << false << 2;
}

void TreeViewExTest::clickTogglesGroups() {
  QFETCH(QString, node);
  QFETCH(QString, clicks);
  QFETCH(bool, onExpander);
  QFETCH(bool, expanded);
  QFETCH(int, image);
  Fixture f;
  QTreeWidgetItem* item = f.Node(node);
  // Opens the ancestors only, not the node itself. 硬件, for instance, has no row to click until 科技
  // is open.
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
    p->setExpanded(true);
  QVERIFY(f.Show());
  // Created after the window is shown, so it counts only what the clicks cause.
  QSignalSpy changes(f.view, &CTreeViewEx::selectionChangedFrom);

  const QRect rect = f.view->visualItemRect(item);
  // The expand button lies in the strip of indentation left of the item's rectangle, and half an
  // indentation back is its middle. With an indentation of 20 and a left edge at 40, the click
  // lands at x = 30.
  const QPoint at = onExpander ? QPoint(rect.left() - f.view->indentation() / 2, rect.center().y())
                               : rect.center();
  QWidget* viewport = f.view->viewport();
  for (QChar click : clicks) {
    if (click == 'c') {
      QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    } else {
      QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
  }

  QCOMPARE(item->isExpanded(), expanded);
  QCOMPARE(CTreeViewEx::NodeImage(item), image);
  QCOMPARE(CTreeViewEx::NodeSelectedImage(item), image);
  QCOMPARE(f.view->currentItem(), item);
  // One signal even for rows with two clicks, since the second click hits the node already
  // selected. Its argument is the node selected before, here null.
  QCOMPARE(changes.count(), 1);
  QCOMPARE(changes.at(0).at(0).value<QTreeWidgetItem*>(), nullptr);
  QVERIFY(f.view->hasFocus());
}

void TreeViewExTest::rightPressSelectsAndShowsTheMenu() {
  Fixture f;
  QVERIFY(f.Show());
  QMenu menu;
  menu.addAction(QStringLiteral("删除(&D)"));
  int shown = 0;
  // aboutToShow comes before the menu is visible, so closing it right here would be too early. The
  // queued call runs once events are handled again, and the menu does not stay open.
  connect(&menu, &QMenu::aboutToShow, &menu, [&] {
    ++shown;
    QMetaObject::invokeMethod(&menu, &QMenu::close, Qt::QueuedConnection);
  });
  QSignalSpy aboutToShow(f.view, &CTreeViewEx::contextMenuAboutToShow);
  const QPoint at = f.LabelPoint(f.news);

  // Without a menu nothing shows; with one, the frame hears of it first.
  for (QMenu* set : {static_cast<QMenu*>(nullptr), &menu}) {
    f.view->SetContextMenu(set);
    QTest::mousePress(f.view->viewport(), Qt::RightButton, {}, at);
    // The platform turns a right press into a context menu event, but a simulated press does not,
    // so the test sends that event itself between press and release.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.view->viewport(), &event);
    QTest::mouseRelease(f.view->viewport(), Qt::RightButton, {}, at);
  }
  QCOMPARE(f.view->currentItem(), f.news);
  QVERIFY(!f.news->isExpanded());  // a right press never toggles
  QCOMPARE(aboutToShow.count(), 1);
  QCOMPARE(shown, 1);
}

void TreeViewExTest::editsStartOnlyThroughBeginRename() {
  Fixture f;
  f.news->setExpanded(true);
  QVERIFY(f.Show());
  QWidget* viewport = f.view->viewport();
  const QPoint at = f.LabelPoint(f.headlines);
  // A click on the selected channel's label, and F2 on the tree, start no edit.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
  // The second click falls on a label that is already selected, which is one of the ways an item
  // view can be set to start an edit.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
  QTest::keyClick(f.view, Qt::Key_F2);
  // Lets pending events run, so an edit started by one of them would be seen by the next check.
  QCoreApplication::processEvents();
  QCOMPARE(f.Editor(), nullptr);
  // Qt prints this warning when an edit is refused. ignoreMessage also fails the test if the
  // warning does not come, so it checks the refusal as well.
  QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
  f.view->editItem(f.headlines);
  QCOMPARE(f.Editor(), nullptr);

  // BeginRename allows one edit, and only one.
  f.view->BeginRename(f.headlines);
  QLineEdit* editor = f.Editor();
  QVERIFY(editor);
  // Escape gives the edit up without storing anything, yet the permission from BeginRename is
  // spent: the editItem call below is refused again.
  QTest::keyClick(editor, Qt::Key_Escape);
  QCOMPARE(f.Editor(), nullptr);
  QTest::ignoreMessage(QtWarningMsg, "edit: editing failed");
  f.view->editItem(f.headlines);
  QCOMPARE(f.Editor(), nullptr);
}

void TreeViewExTest::renameThroughTheEditor_data() {
  QTest::addColumn<QString>("node");
  QTest::addColumn<QString>("editorText");  // what the editor starts with
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("message");

  // Held as an int because a row's value must have exactly the type of its column; the enum itself
  // would not match.
  const int enter = Qt::Key_Return;
  QTest::newRow("channel name trimmed, label with counts") << "headlines"
                                                           << "要闻"
                                                           << "  要闻  " << enter << "要闻(3/20)"
                                                           << "";
  QTest::newRow("channel gets a new name") << "headlines"
                                           << "要闻"
                                           << "头条" << enter << "头条(3/20)"
                                           << "";
  QTest::newRow("group to another group's name") << "news"
                                                 << "新闻"
                                                 << "科技" << enter << "新闻"
                                                 << "频道组\"科技\"已经存在，请重新输入！";
  // The duplicate check uses the label the channel would get, counts included. 显卡 has 0/0, so the
  // new name gives "杂谈(0/0)", which a top-level node already bears. 要闻 with 3/20 would give
  // "杂谈(3/20)" and not clash.
  QTest::newRow("channel whose label is a top-level label")
      << "cards"
      << "显卡"
      << "杂谈" << enter << "显卡(0/0)"
      << "频道组\"杂谈(0/0)\"已经存在，请重新输入！";
  // The group finds its own label in the duplicate check and must not be refused because of it.
  QTest::newRow("group keeps its own name") << "news"
                                            << "新闻"
                                            << "新闻" << enter << "新闻"
                                            << "";
  QTest::newRow("group name trimmed") << "tech"
                                      << "科技"
                                      << " 数码科技 " << enter << "数码科技"
                                      << "";
  QTest::newRow("blanks refused silently") << "news"
                                           << "新闻"
                                           << "   " << enter << "新闻"
                                           << "";
  QTest::newRow("a tab in a channel's name")
      << "headlines"
      << "要闻"
      << "头\t条" << enter << "要闻(3/20)"
      << "名称中不能有换行符、制表符等控制字符，请重新输入！";
  // A line edit takes Return as the end of the edit, so a line break gets in only through setText,
  // as the test does it.
  QTest::newRow("a line break in a group's name")
      << "news"
      << "新闻"
      << "新\n闻" << enter << "新闻"
      << "名称中不能有换行符、制表符等控制字符，请重新输入！";
  QTest::newRow("escape keeps the old label") << "headlines"
                                              << "要闻"
                                              << "头条" << int(Qt::Key_Escape) << "要闻(3/20)"
                                              << "";
}

void TreeViewExTest::renameThroughTheEditor() {
  QFETCH(QString, node);
  QFETCH(QString, editorText);
  QFETCH(QString, typed);
  QFETCH(int, key);
  QFETCH(QString, label);
  QFETCH(QString, message);
  Fixture f;
  // The editor opens over the node's row, so each group on the way to a nested channel must be
  // open.
  f.news->setExpanded(true);
  f.tech->setExpanded(true);
  f.hardware->setExpanded(true);
  QVERIFY(f.Show());
  QTreeWidgetItem* item = f.Node(node);
  // Taken before the edit; oldName stays empty for a group, which has no record.
  const int value = CTreeViewEx::ItemValue(item);
  const std::string oldName =
      value >= 0 ? f.view->m_entries[static_cast<size_t>(value)].strName : std::string();
  QSignalSpy changed(f.view, &CTreeViewEx::treeChanged);

  f.view->BeginRename(item);
  QLineEdit* editor = f.Editor();
  QVERIFY(editor);
  // The editor offers the bare name. The counts in a channel's label are no part of it and are put
  // back after the edit.
  QCOMPARE(editor->text(), editorText);
  editor->setText(typed);
  QTest::keyClick(editor, static_cast<Qt::Key>(key));
  QCoreApplication::processEvents();  // the delegate commits a confirmed edit by a queued call

  QCOMPARE(f.Editor(), nullptr);
  QCOMPARE(item->text(0), label);
  // Whether the row should change anything follows from its other columns: Return with "头条" and no
  // message is stored; blanks, Escape and refused names are not. A name confirmed unchanged still
  // counts as stored and emits treeChanged once.
  const bool stored = message.isEmpty() && !typed.trimmed().isEmpty() && key == Qt::Key_Return;
  QCOMPARE(changed.count(), stored ? 1 : 0);
  if (value >= 0) {
    // Read again from the vector, since the record and not only the label must hold the trimmed
    // name, or the old one after a refusal.
    const std::string name = f.view->m_entries[static_cast<size_t>(value)].strName;
    QCOMPARE(name, stored ? FromQString(typed.trimmed()) : oldName);
  }
  if (message.isEmpty()) {
    QVERIFY(f.messages.texts.isEmpty());
  } else {
    QCOMPARE(f.messages.texts, QStringList{message});
    QVERIFY(f.messages.icons.at(0) == MessageBox::Icon::Warning);
  }
}

void TreeViewExTest::editorTakesAtMost127Bytes_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("kept");  // characters
  QTest::newRow("ascii") << QString(130, 'a') << 127;
  // 63 characters take 126 bytes and one more would need 128, so the last byte stays unused.
  QTest::newRow("two-byte characters") << QString(70, QChar(0x4E2D)) << 63;
  // 31 of these take 124 bytes and a 32nd would need 128. The column counts UTF-16 units, two for
  // each of them, hence 62.
  QTest::newRow("four-byte characters") << QString::fromUcs4(U"😀").repeated(33) << 62;
}

void TreeViewExTest::editorTakesAtMost127Bytes() {
  QFETCH(QString, typed);
  QFETCH(int, kept);
  Fixture f;
  QVERIFY(f.Show());
  f.view->BeginRename(f.news);
  QLineEdit* editor = f.Editor();
  QVERIFY(editor);
  // The editor opens with the group's present name, whose bytes would count towards the limit.
  editor->clear();
  // One character at a time, as typing would (a four-byte character is two UTF-16 units).
  for (uint c : typed.toUcs4())
    editor->insert(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
  // The limit must fall between whole characters: the four-byte row ends after 31 complete pairs,
  // with no half pair left over.
  QCOMPARE(editor->text(), typed.left(kept));
}

void TreeViewExTest::deleteNodeFlagsRecordsAndDeletesFilesWhenAsked_data() {
  QTest::addColumn<bool>("deleteFiles");
  QTest::newRow("keep files") << false;
  QTest::newRow("delete files") << true;
}

void TreeViewExTest::deleteNodeFlagsRecordsAndDeletesFilesWhenAsked() {
  QFETCH(bool, deleteFiles);
  QTemporaryDir home;
  QVERIFY(home.isValid());
  // Set before GetDataDir is called, so that the data files go into the temporary folder, which
  // QTemporaryDir removes at the end of the test.
  EnvGuard env("GLEANPOST_HOME", home.path().toStdString());
  QVERIFY(EnsureDirectory(GetDataDir()));
  Fixture f;
  // 杂谈 shares its address with 显卡, so both name one data file.
  f.view->m_entries[4].strLink = f.view->m_entries[3].strLink;
  // Five records but four files, because the last two records name the same one.
  for (const ChannelEntry& e : f.view->m_entries)
    WriteFile(DataFilePath(e.strLink));

  f.view->DeleteNode(f.tech, deleteFiles);  // 数码, and 显卡 inside the nested group

  QCOMPARE(f.view->topLevelItemCount(), 2);
  QCOMPARE(f.view->FindGroup(Cp("科技")), nullptr);
  // By record number: 数码 (2) and 显卡 (3) go with the group, while 杂谈 (4) stays although it shares
  // an address.
  const int expectDeleted[] = {0, 0, 1, 1, 0};
  for (size_t i = 0; i < 5; ++i) {
    const ChannelEntry& e = f.view->m_entries[i];
    QCOMPARE(e.bDeleted, expectDeleted[i]);
    // File 4 is expected to go as well, although its record is not deleted, because it is the same
    // file as that of record 3.
    const bool gone = deleteFiles && (i == 2 || i == 3 || i == 4);
    QCOMPARE(FileExists(DataFilePath(e.strLink)), !gone);
  }
  // Each remaining node holds an index into this vector, so erasing a record would make later
  // nodes point at the wrong one. Deleting only sets bDeleted.
  QCOMPARE(f.view->m_entries.size(), size_t(5));  // records stay
  QCOMPARE(f.view->NodeOf(2), nullptr);
  QCOMPARE(f.view->NodeOf(4), f.loose);

  // A record added afterwards takes the next index; nothing is reused.
  ChannelEntry e = Channel(Cp("新的"), "http://new.example.com/");
  QCOMPARE(CTreeViewEx::ItemValue(f.view->InsertChannelNode(e, f.news)), 5);
}

void TreeViewExTest::loadAndSaveRoundTrip() {
  ChannelTree tree;
  // Nodes are kept in vectors, so adding a sibling may move them. Each reference returned here is
  // used up before the next node is added at its own level; keep to that order when extending the
  // sample.
  ChannelTreeNode& opened = tree.AddGroup(Cp("新闻"), true);
  ChannelEntry e = Channel(Cp("要闻"), "http://news.example.com/top.xml", 3, 20);
  // Distinct values, so a field that is lost or swapped on the way through the file or the view
  // shows up.
  e.bSelected = 7;
  e.nTTU = 30;
  e.nMaxNewsNum = 250;
  tree.AddChannel(e, &opened);
  // The '&' must be escaped in the XML file and come back as a plain character in the label.
  ChannelTreeNode& nested = tree.AddGroup(Cp("A&B 硬件"), false, &opened);
  tree.AddChannel(Channel(Cp("显卡"), "http://tech.example.com/cards", 0, 4), &nested);
  tree.AddChannel(Channel(Cp("杂谈"), "http://misc.example.com/"));
  tree.AddGroup(Cp("空组"), true);
  ChannelTreeNode& closed = tree.AddGroup(Cp("科技"), false);
  tree.AddChannel(Channel(Cp("数码"), "http://tech.example.com/rss", 1, 2), &closed);

  QTemporaryDir dir;
  const std::string path = dir.filePath("config.xml").toStdString();
  QVERIFY(SaveChannelTree(tree, path));
  const ChannelTree read = LoadChannelTree(path);

  FakeMessageBox messages;
  CTreeViewEx view(messages);
  view.LoadTreeItems(read);

  QCOMPARE(view.topLevelItemCount(), 4);
  QTreeWidgetItem* news = view.topLevelItem(0);
  QTreeWidgetItem* hardware = news->child(1);
  QTreeWidgetItem* empty = view.topLevelItem(2);
  QTreeWidgetItem* tech = view.topLevelItem(3);
  QCOMPARE(Text(news->child(0)), QString("要闻(3/20)"));
  QCOMPARE(Text(hardware), QString("A&B 硬件"));
  QCOMPARE(Text(view.topLevelItem(1)), QString("杂谈(0/0)"));
  QVERIFY(news->isExpanded());
  QVERIFY(!tech->isExpanded());
  // An open group with children shows the open folder, a closed one the closed folder; an
  // empty group keeps the images it was inserted with.
  const std::pair<QTreeWidgetItem*, std::pair<int, int>> images[] = {
      {news, {0, 0}}, {hardware, {1, 1}}, {empty, {1, 0}}, {tech, {1, 1}}};
  for (const auto& [item, expected] : images) {
    QCOMPARE(CTreeViewEx::NodeImage(item), expected.first);
    QCOMPARE(CTreeViewEx::NodeSelectedImage(item), expected.second);
  }
  // Records renumbered in file order, each pointing at its node.
  QCOMPARE(view.m_entries.size(), size_t(4));
  QCOMPARE(view.NodeOf(0), news->child(0));
  QCOMPARE(view.NodeOf(1), hardware->child(0));
  QCOMPARE(view.NodeOf(2), view.topLevelItem(1));
  QCOMPARE(view.NodeOf(3), tech->child(0));

  const ChannelTree saved = view.SaveTreeItems();
  // The open flag is compared too, so 空组 must be saved as open although, without children, it
  // shows the closed folder.
  ExpectSameNodes(saved.roots, saved, tree.roots, tree);
  if (QTest::currentTestFailed()) return;

  // A deleted channel is not written; the rest are renumbered.
  view.DeleteNode(news->child(0), false);
  // Of four records three are left, and 新闻 keeps only its nested group. That makes 显卡, formerly
  // record 1, the new entry 0.
  const ChannelTree after = view.SaveTreeItems();
  QCOMPARE(after.entries.size(), size_t(3));
  QCOMPARE(after.roots.at(0).children.size(), size_t(1));
  QCOMPARE(after.entries.at(0).strName, Cp("显卡"));
}

void TreeViewExTest::countsRelabelEveryChannelOfTheAddress() {
  Fixture f;
  // Three records now share one address: 要闻 and 杂谈 as live ones, and 体育, which is deleted just
  // below. Only the live ones may take the new counts.
  f.view->m_entries[4].strLink = f.view->m_entries[0].strLink;
  f.view->m_entries[1].strLink = f.view->m_entries[0].strLink;
  f.view->DeleteNode(f.sports, false);
  CRssDoc doc;
  doc.m_strUrl = f.view->m_entries[0].strLink;
  RssItem unread;
  unread.m_strLink = "http://news.example.com/1";
  RssItem read;
  read.m_strLink = "http://news.example.com/2";
  read.m_bRead = 1;
  // One unread and one read item give the counts 1 and 2, so the labels must end in "(1/2)".
  doc.AddItem(unread);
  doc.AddItem(read);

  f.view->UpdateChannelCounts(doc);

  QCOMPARE(Text(f.headlines), QString("要闻(1/2)"));
  QCOMPARE(Text(f.loose), QString("杂谈(1/2)"));
  // The Fixture gave this record 5 items in all; an update would have made it 2.
  QCOMPARE(f.view->m_entries[1].nAllNewsNum, 5);  // deleted: untouched
  QCOMPARE(Text(f.gadgets), QString("数码(1/2)"));
}

void TreeViewExTest::dropRules_data() {
  QTest::addColumn<QString>("dragged");
  QTest::addColumn<QString>("target");
  QTest::addColumn<bool>("allowed");
  // What the rows allow: the dragged node is a channel inside a group, and the target is a group
  // at any depth other than its present parent. Groups and top-level channels stay where they are.
  QTest::newRow("channel to another group") << "headlines"
                                            << "tech" << true;
  QTest::newRow("nested channel to a top-level group") << "cards"
                                                       << "news" << true;
  QTest::newRow("channel to its own group") << "headlines"
                                            << "news" << false;
  QTest::newRow("channel to a channel") << "headlines"
                                        << "gadgets" << false;
  QTest::newRow("channel to a top-level channel") << "headlines"
                                                  << "loose" << false;
  QTest::newRow("channel to a nested group") << "headlines"
                                             << "hardware" << true;
  // 显卡 lies in 硬件, which lies in 科技. Only the direct parent is refused as a target, so moving up
  // one level is allowed.
  QTest::newRow("nested channel to another nested group's parent") << "cards"
                                                                   << "tech" << true;
  QTest::newRow("channel to nothing") << "headlines"
                                      << "none" << false;
  QTest::newRow("top-level group") << "news"
                                   << "tech" << false;
  QTest::newRow("nested group") << "hardware"
                                << "news" << false;
  QTest::newRow("top-level channel") << "loose"
                                     << "news" << false;
}

// Shape of the tree: each node's label and its children, depth first.
static QString Shape(const QTreeWidgetItem* node) {
  // For 科技 in the sample this gives "科技(数码(1/2)() 硬件(显卡(0/0)() ) )". Two equal strings therefore
  // mean the same labels in the same order and nesting.
  QString out = node->text(0) + "(";
  for (int i = 0; i < node->childCount(); ++i)
    out += Shape(node->child(i)) + " ";
  return out + ")";
}

void TreeViewExTest::dropRules() {
  QFETCH(QString, dragged);
  QFETCH(QString, target);
  QFETCH(bool, allowed);
  Fixture f;
  // CanDropOn and MoveChannel are both checked against the same row, so the two cannot drift apart
  // unnoticed.
  QCOMPARE(f.view->CanDropOn(f.Node(dragged), f.Node(target)), allowed);
  QTreeWidgetItem* group = f.Node(target);
  // Closed beforehand, so that finding the group open later shows that the move opened it.
  if (group) group->setExpanded(false);
  const QString before = Shape(f.view->invisibleRootItem());
  const QString label = f.Node(dragged) ? f.Node(dragged)->text(0) : QString();
  // Read before the move, because the old pointer is not used after it; the record number is what
  // still identifies the channel.
  const int value = CTreeViewEx::ItemValue(f.Node(dragged));
  QTreeWidgetItem* moved = f.view->MoveChannel(f.Node(dragged), group);
  if (!allowed) {
    // A refused move returns null and leaves labels, order and nesting as they were.
    QCOMPARE(moved, nullptr);
    QCOMPARE(Shape(f.view->invisibleRootItem()), before);
    return;
  }
  // The channel is the group's last child, its record points at it, and the group shows open.
  QVERIFY(moved);
  QCOMPARE(moved->parent(), group);
  QCOMPARE(group->child(group->childCount() - 1), moved);
  QCOMPARE(moved->text(0), label);
  QCOMPARE(f.view->NodeOf(value), moved);
  QVERIFY(group->isExpanded());
  QCOMPARE(CTreeViewEx::NodeImage(group), 0);
  // The label must occur exactly once in the whole tree: the channel was moved, not copied or
  // lost.
  QCOMPARE(Shape(f.view->invisibleRootItem()).count(label), 1);
}

void TreeViewExTest::moveChannelKeepsTheRecordLive() {
  Fixture f;
  // Selected before the spies exist, so this selection is not counted among the signals of the
  // move.
  f.view->setCurrentItem(f.headlines);
  QSignalSpy selections(f.view, &CTreeViewEx::selectionChangedFrom);
  QSignalSpy changed(f.view, &CTreeViewEx::treeChanged);

  QTreeWidgetItem* moved = f.view->MoveChannel(f.headlines, f.tech);

  QVERIFY(moved);
  QCOMPARE(f.news->childCount(), 1);
  QCOMPARE(f.tech->childCount(), 3);
  QCOMPARE(f.tech->child(2), moved);
  QVERIFY(f.tech->isExpanded());
  QCOMPARE(Text(moved), QString("要闻(3/20)"));
  QCOMPARE(CTreeViewEx::ItemValue(moved), 0);
  QCOMPARE(CTreeViewEx::NodeImage(moved), 2);
  QCOMPARE(CTreeViewEx::NodeSelectedImage(moved), 2);
  // Moving must not flag the record the way DeleteNode does, or the channel would be left out when
  // the tree is saved.
  QCOMPARE(f.view->m_entries[0].bDeleted, 0);
  QCOMPARE(f.view->m_entries[0].hItem, static_cast<void*>(moved));
  QCOMPARE(f.view->NodeOf(0), moved);
  QCOMPARE(f.view->currentItem(), moved);
  // The selected node leaves one group and appears in another, but listeners hear of a single
  // change of selection.
  QCOMPARE(selections.count(), 1);
  QCOMPARE(changed.count(), 1);
  // The channel keeps its record 0; a move that added a new record would leave six.
  QCOMPARE(f.view->m_entries.size(), size_t(5));
}

void TreeViewExTest::dragWithTheMouse_data() {
  QTest::addColumn<QString>("dropOn");
  QTest::addColumn<bool>("moves");
  QTest::newRow("on another group") << "tech" << true;
  QTest::newRow("on its own group") << "news" << false;
  QTest::newRow("on a channel") << "gadgets" << false;
}

void TreeViewExTest::dragWithTheMouse() {
  QFETCH(QString, dropOn);
  QFETCH(bool, moves);
  Fixture f;
  f.news->setExpanded(true);
  f.tech->setExpanded(true);
  QVERIFY(f.Show());
  QWidget* viewport = f.view->viewport();
  // The point is taken while both groups are open and nothing has moved yet.
  const QPoint start = f.LabelPoint(f.headlines);
  QTreeWidgetItem* target = f.Node(dropOn);
  const QPoint end = f.LabelPoint(target);

  QTest::mousePress(viewport, Qt::LeftButton, {}, start);
  QCOMPARE(f.view->currentItem(), f.headlines);
  // Over a channel: no highlight and the no-entry pointer.
  QTest::mouseMove(viewport, f.LabelPoint(f.gadgets));
  QCOMPARE(f.view->DropTarget(), nullptr);
  QCOMPARE(viewport->cursor().shape(), Qt::ForbiddenCursor);
  QTest::mouseMove(viewport, end);
  // The node's own group is a refused target like a channel, so it gets no highlight either.
  QCOMPARE(f.view->DropTarget(), moves ? target : nullptr);
  if (moves) QCOMPARE(viewport->cursor().shape(), Qt::ArrowCursor);
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);

  // Releasing the button clears the highlight whether or not the drop was accepted.
  QCOMPARE(f.view->DropTarget(), nullptr);
  // Looked up by record number, since the move may have put another node in place of f.headlines.
  QTreeWidgetItem* node = f.view->NodeOf(0);
  QCOMPARE(node->parent(), moves ? f.tech : f.news);
  QCOMPARE(f.view->currentItem(), node);
  QCOMPARE(f.news->childCount(), moves ? 1 : 2);
}

void TreeViewExTest::selectionColours_data() {
  QTest::addColumn<bool>("focus");
  QTest::addColumn<QColor>("background");
  QTest::newRow("with focus") << true << QColor(49, 107, 198);
  QTest::newRow("without focus") << false << QColor(205, 202, 198);
}

void TreeViewExTest::selectionColours() {
  QFETCH(bool, focus);
  QFETCH(QColor, background);
  Fixture f;
  QVERIFY(f.Show());
  // An empty group is needed here because its normal and selected images differ, so a pixel tells
  // which of the two was painted.
  QTreeWidgetItem* empty = f.view->InsertGroupNode(Cp("空组"), nullptr);
  f.view->setCurrentItem(empty);
  if (focus) {
    f.view->setFocus();
  } else {
    f.other->setFocus();
  }
  // Makes sure the focus is really where the row wants it; otherwise a wrong colour below could
  // have two causes.
  QCOMPARE(f.view->hasFocus(), focus);

  const QImage shot = f.view->viewport()->grab().toImage();
  const QRect selected = f.view->visualItemRect(empty);
  const QRect plain = f.view->visualItemRect(f.news);
  const auto pixel = [&](QPoint p) { return QColor(shot.pixel(p)); };
  // Beyond the text, the row shows our selection colour; other rows do not.
  const QPoint right(selected.right() - 3, selected.center().y());
  QCOMPARE(pixel(right), background);
  QVERIFY(pixel(QPoint(right.x(), plain.center().y())) != background);
  // The selected empty group paints its selected image (open folder), the others their image.
  const int iconX = selected.left() + 2 + CTreeViewEx::kImageSize / 2;
  QCOMPARE(pixel(QPoint(iconX, selected.center().y())), kImageColours[0]);
  QCOMPARE(pixel(QPoint(iconX, plain.center().y())), kImageColours[1]);

  // A selected channel's indentation keeps the tree's background.
  f.news->setExpanded(true);
  f.view->setCurrentItem(f.headlines);
  // A grab is a still picture, so the new selection needs a second one. The pixel helper above
  // still reads the first.
  const QImage again = f.view->viewport()->grab().toImage();
  const QRect channel = f.view->visualItemRect(f.headlines);
  QCOMPARE(QColor(again.pixel(channel.right() - 3, channel.center().y())), background);
  // Four pixels left of the row's rectangle lies in the indentation, which the selection must not
  // colour.
  QCOMPARE(QColor(again.pixel(channel.left() - 4, channel.center().y())),
           f.view->palette().color(QPalette::Base));
}

// A gone channel's label is grey (its mark may be cut off in a narrow tree); a live one's is not.
void TreeViewExTest::aGoneChannelIsGreyed() {
  Fixture f;
  QVERIFY(f.Show());
  const int goneIndex = CTreeViewEx::ItemValue(f.loose);
  f.view->m_entries[static_cast<size_t>(goneIndex)].nGone = kGoneByServer;
  // Writing nGone straight into the record does not touch the node, so the label has to be
  // refreshed explicitly.
  f.view->RelabelChannel(goneIndex);
  QCOMPARE(f.view->IsGoneChannel(f.loose), true);
  QCOMPARE(f.view->IsGoneChannel(f.news), false);
  f.news->setExpanded(true);
  // Selects a third node, so that neither of the two rows measured below is painted in selection
  // colours.
  f.view->setCurrentItem(f.tech);
  const QImage shot = f.view->viewport()->grab().toImage();
  // The darkest pixel of a row's text: black ink for a live channel, grey for a gone one.
  const auto darkest = [&](const QTreeWidgetItem* item) {
    const QRect row = f.view->visualItemRect(item);
    // Starts at white, the highest lightness, and goes down. The scan skips the image on the left:
    // the channel image's blue (0, 0, 160) has a lightness of 80, which would pass for text darker
    // than the 100 expected of a gone channel.
    int least = 255;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = row.left() + CTreeViewEx::kImageSize + 4; x <= row.right(); ++x)
        least = std::min(least, QColor(shot.pixel(x, y)).lightness());
    return least;
  };
  // The two limits lie well apart, 100 and 60, so that smoothing at the edges of the letters does
  // not decide the result.
  QVERIFY(darkest(f.loose) > 100);
  QVERIFY(darkest(f.headlines) < 60);
}

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// after the class because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same translation unit.
QTEST_MAIN(TreeViewExTest)
#include "tree_view_ex_test.moc"
