// The search form's checks, keys and dates, and the frame's side of a search: the pane's
// command, the scope of the tree's selection, the warning, the status text and the flag.

#include "search/search_view.h"

#include <sys/wait.h>

#include <cstdlib>
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>

#include "chrome/bi_splitter_wnd.h"
#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "search/search_engine.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "support/memory_profile.h"
#include "support/temp_dir.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

namespace {

// Answers every box at once and remembers what it said, and what the status bar said then.
class RecordingMessageBox : public MessageBox {
 public:
  // Returning the default answer at once means no modal loop starts, so a search that warns still
  // runs to its end inside the test. An entry goes into statusAtShow only while status is set, so
  // that list can be shorter than texts.
  Answer Show(QWidget*, const QString& text, Icon icon, Buttons, Answer defaultAnswer) override {
    texts << text;
    icons << icon;
    if (status) statusAtShow << status->text();
    return defaultAnswer;
  }
  QStringList texts;
  QList<Icon> icons;
  // Borrowed from the frame and set at the end of FrameFixture::Create. It stays null in the tests
  // that build a bare form.
  QLabel* status = nullptr;
  QStringList statusAtShow;
};

std::string Cp(const QString& text) { return FromQString(text); }

// An invalid date gives 0, the same value the form must report for a date that is not set. The day
// is taken in local time, so the caller's time zone has to be fixed first.
std::time_t Day(const QDate& date) {
  std::time_t value = 0;
  if (date.isValid()) LocalDayValue({date.year(), date.month(), date.day()}, value);
  return value;
}

// An invalid date unticks the box and leaves the picker's own date alone, so a row of the data
// table can say "no date" with a default QDate.
void SetDate(CSearchView& form, bool start, const QDate& date) {
  QCheckBox* check = start ? form.StartCheck() : form.EndCheck();
  QDateEdit* picker = start ? form.StartDate() : form.EndDate();
  check->setChecked(date.isValid());
  if (date.isValid()) picker->setDate(date);
}

// Nothing is special to the shell between single quotes except the quote itself, which therefore
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// Each private slot except validation_data is a test, and validation runs once per row of that
// table. The tests of the frame build their own FrameFixture, so no selection, flag or file passes
// from one to the next.
class SearchViewTest : public QObject {
  Q_OBJECT

  // A frame over a state folder of its own: 新闻 holds 要闻 (0), 科技 (1) and the group 旧闻
  // with 存档 (2); 博客 holds 博客 (3).
  struct FrameFixture {
    // The order of these members matters. The home guard needs the path of dir, and frame,
    // declared last, is destroyed first, while the message box it was built with and the folder
    // still exist.
    TzGuard tz{"Asia/Shanghai"};
    TempDir dir;
    EnvGuard home{"GLEANPOST_HOME", dir.Path()};
    MemoryProfile profile;
    AppSettings settings;
    RecordingMessageBox messages;
    ChannelTree tree;
    std::unique_ptr<CMainFrame> frame;

    // The body runs after the home guard is in place, so the data folder is created with
    // GLEANPOST_HOME already pointing to the temporary folder.
    FrameFixture() {
      profile.values["Config/UpdateAll"] = 0;
      EnsureDirectory(GetDataDir());
    }

    // Writes the channel's items to its data file first and then adds the channel to the tree in
    // memory. A failed check returns from this helper alone: the test is marked as failed, but its
    // caller goes on without the channel.
    void AddChannel(const char* name, const std::vector<const char*>& titles,
                    ChannelTreeNode* group) {
      ChannelEntry entry;
      entry.strName = Cp(QString::fromUtf8(name));
      // The number of entries so far makes the link unique: the first channel gets 0.xml, the
      // second 1.xml. The data file is found by this link, so channels with equal names, as in the
      // limit test, still have files of their own.
      entry.strLink = "http://127.0.0.1:9/" + std::to_string(tree.entries.size()) + ".xml";
      CRssDoc doc;
      doc.m_strUrl = entry.strLink;
      for (size_t i = 0; i < titles.size(); ++i) {
        RssItem item;
        item.m_strTitle = Cp(QString::fromUtf8(titles[i]));
        item.m_strPubDate = "Thu, 02 Dec 2004 10:00:00";
        // The position keeps items apart when their titles are equal, and lets the command line
        // test tell which item a row stands for.
        item.m_strLink = entry.strLink + "#" + std::to_string(i);
        doc.AddItem(item);
      }
      QCOMPARE(ToQString(doc.Save()), QString());
      tree.AddChannel(entry, group);
    }

    // The titles are chosen for their counts. 新闻 occurs in five of them: two in 要闻 and one each in
    // 科技, 存档 and 博客. RSS, in any case, occurs in two, one in 要闻 and one in 科技. Changing a title
    // changes the totals the tests below expect.
    void WriteNewsTree() {
      ChannelTreeNode& news = tree.AddGroup(Cp(QStringLiteral("新闻")), true);
      AddChannel("要闻", {"要闻新闻", "天气", "RSS 新闻"}, &news);
      AddChannel("科技", {"新闻 Rss", "芯片"}, &news);
      ChannelTreeNode& old = tree.AddGroup(Cp(QStringLiteral("旧闻")), false, &news);
      AddChannel("存档", {"旧新闻"}, &old);
      ChannelTreeNode& blogs = tree.AddGroup(Cp(QStringLiteral("博客")), false);
      AddChannel("博客", {"博客新闻"}, &blogs);
    }

    // The frame gets its channels from the saved file, not from the tree member, so the tree must
    // be complete before this call. The status label exists only once the frame is created, which
    // is why messages.status is set last.
    void Create() {
      QVERIFY(SaveChannelTree(tree, ChannelTreePath()));
      frame = std::make_unique<CMainFrame>(settings, profile, messages);
      frame->LoadFrameState();
      QVERIFY(frame->Create());
      frame->show();
      messages.status = Status();
    }

    CSearchView* Form() { return frame->GetSearchView(); }
    CTreeViewEx* Tree() { return frame->GetTreeView(); }
    QLabel* Status() { return frame->findChild<QLabel*>(QStringLiteral("statusText")); }
    CBiSplitterWnd* Outer() { return qobject_cast<CBiSplitterWnd*>(frame->centralWidget()); }
    // The left column is itself a splitter, placed in pane 0 of the outer one. Its pane 1 holds
    // the search form.
    CBiSplitterWnd* Left() { return qobject_cast<CBiSplitterWnd*>(Outer()->GetPane(0)); }
    // click() works synchronously: the form's checks, the frame's search and a possible warning
    // are all done when it returns, so callers can compare the results at once. It also works
    // while the search pane is hidden.
    void Search(const QString& keyword, int scope) {
      Form()->KeywordBox()->setText(keyword);
      Form()->ScopeList()->setCurrentIndex(scope);
      Form()->SearchButton()->click();
    }
  };

 private slots:
  // The checks in their order, and the values a search goes with.
  void validation_data() {
    // An empty message means that the search must go through. The three "out" columns count only
    // in that case. Scope 0 is the current channel and 1 all channels, and an invalid date stands
    // for an unticked box.
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("keywordOut");
    QTest::addColumn<QDate>("startOut");
    QTest::addColumn<QDate>("endOut");
    const QDate none;
    const QDate dec1(2004, 12, 1);
    const QDate dec10(2004, 12, 10);
    const QString noKeyword = QStringLiteral("请输入搜索关键字！");
    const QString noChannel = QStringLiteral("请您选择一个频道！");
    QTest::newRow("blanks only") << " \t " << 1 << none << none << true << noKeyword << "" << none
                                 << none;
    // Both faults are present here, no keyword and no selected channel, and the one message
    // expected shows which check comes first.
    QTest::newRow("keyword checked before the channel")
        << "" << 0 << none << none << false << noKeyword << "" << none << none;
    QTest::newRow("current channel without selection")
        << "rss" << 0 << none << none << false << noChannel << "" << none << none;
    // The blanks around the keyword are cut off and its ASCII letters lowered, so " RSS " is
    // searched as "rss". Scope 1 asks for no selection.
    QTest::newRow("all channels without selection") << " RSS " << 1 << none << none << false << ""
                                                    << "rss" << none << none;
    // One ticked date is enough to search without a keyword.
    QTest::newRow("date alone") << "" << 0 << dec10 << none << true << ""
                                << "" << dec10 << none;
    QTest::newRow("end before start swapped") << "x" << 1 << dec10 << dec1 << false << ""
                                              << "x" << dec1 << dec10;
    // Lowering the case must leave full-width letters as they are: ＲＳＳ does not become ｒｓｓ.
    QTest::newRow("chinese and full-width letters kept")
        << "ＲＳＳ新闻" << 1 << none << none << false << ""
        << "ＲＳＳ新闻" << none << none;
  }
  void validation() {
    QFETCH(QString, keyword);
    QFETCH(int, scope);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(bool, selection);
    QFETCH(QString, message);
    QFETCH(QString, keywordOut);
    QFETCH(QDate, startOut);
    QFETCH(QDate, endOut);
    // The form and Day() both turn a calendar day into a time value, and the two agree only in the
    // same zone.
    TzGuard tz("Asia/Shanghai");
    RecordingMessageBox messages;
    CSearchView form(messages);
    // The form does not know the tree. It asks this callback whether something is selected, which
    // lets the test decide without a frame.
    form.SetSelectionTest([selection] { return selection; });
    form.show();
    // The focus check below needs an active window, since QApplication::focusWidget() is null
    // without one.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QSignalSpy searched(&form, &CSearchView::searchRequested);
    form.KeywordBox()->setText(keyword);
    form.ScopeList()->setCurrentIndex(scope);
    SetDate(form, true, start);
    SetDate(form, false, end);
    // The focus starts away from the keyword box, so finding it there afterwards proves that the
    // refusal moved it.
    form.ScopeList()->setFocus();
    form.OnSearch();

    QCOMPARE(form.KeywordBox()->text(), keyword);  // the box keeps what was typed
    if (!message.isEmpty()) {
      QCOMPARE(messages.texts, QStringList{message});
      QCOMPARE(messages.icons.value(0), MessageBox::Icon::Warning);
      QCOMPARE(searched.count(), 0);
      // The comparison works both ways: a missing keyword must bring the focus to its box, and a
      // missing channel must not.
      QCOMPARE(QApplication::focusWidget() == form.KeywordBox(),
               message == QStringLiteral("请输入搜索关键字！"));
      return;
    }
    QVERIFY(messages.texts.isEmpty());
    QCOMPARE(searched.count(), 1);
    const SearchValues values = form.GetSearchValues();
    QCOMPARE(ToQString(values.strKeyword), keywordOut);
    QCOMPARE(values.nScope, scope);
    QCOMPARE(values.timeStart, Day(startOut));
    QCOMPARE(values.timeEnd, Day(endOut));
  }

  // At the left column's first width every control of the form is whole and inside the pane:
  // the dates are never cut (the template may be scaled, not clipped).
  void everyControlIsWholeAtTheDefaultWidth() {
    for (const int width : {200, 190, 260}) {
      RecordingMessageBox messages;
      CSearchView form(messages);
      form.resize(width, 240);
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      for (QDateEdit* picker : form.findChildren<QDateEdit*>()) {
        picker->setDate(QDate(2026, 12, 22));
        QVERIFY2(picker->width() >= picker->sizeHint().width(), qPrintable(QString::number(width)));
        // right() is the x of the last pixel inside the widget, so at width 200 it may be 199 at
        // most.
        QVERIFY(picker->geometry().right() < width);
      }
      // A widget's geometry is relative to its parent. Comparing it with the form's width makes
      // sense for direct children, not for the inner parts of a combo box or a date picker.
      for (QWidget* child : form.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY(child->geometry().right() < width);
    }
  }

  // The keyword is empty, so if the picker's date counted in spite of the empty tick box, this
  // would be a valid search by date. The keyword warning proves that the date was ignored.
  void untickedDateIsNoDate() {
    RecordingMessageBox messages;
    CSearchView form(messages);
    form.StartDate()->setDate(QDate(2004, 12, 10));  // shown, but its box is not ticked
    form.ScopeList()->setCurrentIndex(1);
    form.OnSearch();
    QCOMPARE(messages.texts, QStringList{QStringLiteral("请输入搜索关键字！")});
    QVERIFY(!form.StartDate()->isEnabled());
  }

  void showingAgainClearsBothDatesOnly() {
    RecordingMessageBox messages;
    CSearchView form(messages);
    form.show();
    form.KeywordBox()->setText(QStringLiteral("新闻"));
    form.ScopeList()->setCurrentIndex(1);
    SetDate(form, true, QDate(2004, 12, 1));
    SetDate(form, false, QDate(2004, 12, 10));
    // Hiding first is needed: show() on a visible widget does nothing, and the dates are cleared
    // by the form being shown again.
    form.hide();
    form.show();
    QVERIFY(!form.StartCheck()->isChecked());
    QVERIFY(!form.EndCheck()->isChecked());
    QVERIFY(!form.EndDate()->isEnabled());
    QCOMPARE(form.KeywordBox()->text(), QStringLiteral("新闻"));
    QCOMPARE(form.ScopeList()->currentIndex(), 1);
  }

  // Inside the keyword box the keys edit the text: the window's accelerators do not take them,
  // and Enter and Tab stay in the box.
  void keywordBoxKeepsItsKeys() {
    RecordingMessageBox messages;
    QWidget window;
    // The window owns the form and is declared after messages, so the form is gone before the box
    // it reports to.
    auto* form = new CSearchView(messages, &window);
    auto* toggle = new QAction(&window);
    toggle->setShortcut(Qt::Key_F3);
    window.addAction(toggle);
    auto* paste = new QAction(&window);
    paste->setShortcut(Qt::CTRL | Qt::Key_V);
    window.addAction(paste);
    // The spies on the two actions show whether a key was taken as a shortcut. Qt offers a key to
    // the focused widget first, and the shortcut fires unless that widget claims it.
    QSignalSpy toggled(toggle, &QAction::triggered);
    QSignalSpy pasted(paste, &QAction::triggered);
    QSignalSpy searched(form, &CSearchView::searchRequested);
    window.show();
    // Window shortcuts fire only in the active window. Without this wait, the zero counts below
    // would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit* box = form->KeywordBox();
    box->setFocus();
    QVERIFY(box->hasFocus());

    QTest::keyClicks(box, QStringLiteral("ab"));
    QGuiApplication::clipboard()->setText(QStringLiteral("新闻"));
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // The text shows that the paste reached the box, and the count on the next line that the
    // window's action did not run as well.
    QCOMPARE(box->text(), QStringLiteral("ab新闻"));
    QCOMPARE(pasted.count(), 0);
    QTest::keyClick(box, Qt::Key_F3);
    QCOMPARE(toggled.count(), 0);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(box->hasFocus());
    QCOMPARE(searched.count(), 0);
    QVERIFY(messages.texts.isEmpty());
    // Alt+Backspace undoes the paste as one step and gives "ab". A plain Backspace would delete
    // one character and leave "ab新".
    QTest::keyClick(box, Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(box->text(), QStringLiteral("ab"));

    // Off the box, the window's keys work and Enter presses the search button.
    form->ScopeList()->setFocus();
    QTest::keyClick(form->ScopeList(), Qt::Key_F3);
    QCOMPARE(toggled.count(), 1);
    // No selection test was installed on this form, so the scope is set to all channels and the
    // search does not depend on one.
    form->ScopeList()->setCurrentIndex(1);
    QTest::keyClick(form->ScopeList(), Qt::Key_Return);
    QCOMPARE(searched.count(), 1);
  }

  void commandShowsAndHidesThePane() {
    FrameFixture f;
    f.Create();
    QAction* command = f.frame->Action(cmd::kToggleSearch);
    QVERIFY(!f.Left()->IsPaneVisible(1));
    QVERIFY(!command->isChecked());
    command->trigger();
    QVERIFY(f.Left()->IsPaneVisible(1));
    QVERIFY(command->isChecked());
    // The position is counted from the top, so the divider stands 235 pixels above the bottom: in
    // a column 600 high it is at 365.
    QCOMPARE(f.Left()->GetPosition(), f.Left()->height() - 235);
    QCOMPARE(f.Left()->PaneCaption(1), QStringLiteral("搜索"));
    QVERIFY(f.Form()->isVisible());
    // The keyword is typed at once: the focus is in its box.
    QCOMPARE(f.frame->focusWidget(), f.Form()->KeywordBox());
    command->trigger();
    QVERIFY(!f.Left()->IsPaneVisible(1));
    QVERIFY(!command->isChecked());
    // Hidden by the pane itself (its close button): the mark follows.
    command->trigger();
    f.Left()->HidePane(1);
    QVERIFY(!command->isChecked());
  }

  // The search pane lies inside the left column, so showing it in the inner splitter alone would
  // leave it out of sight while the outer pane is collapsed. The command has to open both.
  void commandBringsBackTheCollapsedLeftColumn() {
    FrameFixture f;
    f.Create();
    f.frame->SetItemPaneMaximized(true);
    QVERIFY(f.Outer()->IsPaneCollapsed(0));
    f.frame->Action(cmd::kToggleSearch)->trigger();
    QVERIFY(!f.Outer()->IsPaneCollapsed(0));
    QVERIFY(f.Left()->IsPaneVisible(1));
  }

  void scopeOfTheTreesSelection() {
    FrameFixture f;
    f.WriteNewsTree();
    f.Create();
    // A new frame has nothing selected, which gives an empty scope rather than all channels.
    QCOMPARE(f.frame->SearchScopeChannels(), std::vector<int>{});
    f.Tree()->setCurrentItem(f.Tree()->topLevelItem(0));  // 新闻: not the channel of 旧闻
    // A group stands for the channels directly in it, so channel 2 in the nested group is left
    // out. The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    QCOMPARE(f.frame->SearchScopeChannels(), (std::vector<int>{0, 1}));
    f.Tree()->setCurrentItem(f.Tree()->NodeOf(3));
    QCOMPARE(f.frame->SearchScopeChannels(), std::vector<int>{3});
    // The children of 新闻 are 要闻, 科技 and then the group 旧闻, so index 2 is the group.
    f.Tree()->setCurrentItem(f.Tree()->NodeOf(0)->parent()->child(2));  // 旧闻 itself
    QCOMPARE(f.frame->SearchScopeChannels(), std::vector<int>{2});
  }

  void searchOfAGroupShowsItsTotal() {
    FrameFixture f;
    f.WriteNewsTree();
    f.Create();
    f.frame->Action(cmd::kToggleSearch)->trigger();
    f.Tree()->setCurrentItem(f.Tree()->topLevelItem(0));
    f.Search(QStringLiteral("新闻"), 0);
    QVERIFY(f.messages.texts.isEmpty());
    // The three hits are 要闻新闻, RSS 新闻 and 新闻 Rss. The title 旧新闻 matches too, but lies in the
    // nested group outside the scope.
    QCOMPARE(f.Status()->text(), QStringLiteral("共找到3条符合要求的新闻"));
    QCOMPARE(f.frame->m_bSearchResults, 1);
    // A search clears the tree's current item, so choosing any channel afterwards, even the one
    // selected before, is a change of selection again.
    QVERIFY(!f.Tree()->currentItem());
    QVERIFY(f.Tree()->selectedItems().isEmpty());
  }

  // The rows go into the item list with their channels in column 3; choosing a channel in the
  // tree brings its own list (and "作者") back.
  void resultsFillTheListUntilAChannelIsChosen() {
    FrameFixture f;
    f.WriteNewsTree();
    f.Create();
    f.Search(QStringLiteral("新闻"), 1);
    CGleanpostView* list = f.frame->GetListView();
    QCOMPARE(list->RowCount(), 5);
    QCOMPARE(list->ColumnHeader(3), QStringLiteral("频道"));
    QStringList channels;
    for (int row = 0; row < list->RowCount(); ++row) {
      channels << ToQString(list->RowText(row, 3));
      // A row's data packs two numbers: the channel's index in the high 16 bits and the item's
      // index in the low 16 bits. 0xFFFF in the high half marks a row of a channel's own list, as
      // checked at the end of this test.
      QVERIFY((list->RowData(row) >> 16) != 0xFFFF);  // search rows name their channel
    }
    // Sorting makes the check independent of the order in the list. The expected names are in code
    // point order, and 要闻 stands twice because two of its titles match.
    channels.sort();
    QCOMPARE(channels,
             (QStringList{QStringLiteral("博客"), QStringLiteral("存档"), QStringLiteral("科技"),
                          QStringLiteral("要闻"), QStringLiteral("要闻")}));
    QVERIFY(!f.frame->Action(cmd::kDelete)->isEnabled());  // search rows are not deleted

    f.Tree()->setCurrentItem(f.Tree()->NodeOf(1));
    QCOMPARE(f.frame->m_bSearchResults, 0);
    QCOMPARE(list->ColumnHeader(3), QStringLiteral("作者"));
    QCOMPARE(list->RowCount(), 2);
    QCOMPARE(list->RowData(0) >> 16, 0xFFFFu);
  }

  void nothingFoundShowsOneRowSayingSo() {
    FrameFixture f;
    f.WriteNewsTree();
    f.Create();
    f.Search(QStringLiteral("无此标题"), 1);
    CGleanpostView* list = f.frame->GetListView();
    // The one row carries the message in the title column and is not a hit. The header of column 3
    // stays as for a channel's list, since no row has a channel to name.
    QCOMPARE(list->RowCount(), 1);
    QCOMPARE(ToQString(list->RowText(0, 1)), QStringLiteral("对不起，没有找到您需要的内容！"));
    QCOMPARE(list->ColumnHeader(3), QStringLiteral("作者"));
  }

  void currentChannelWithoutSelectionIsRefused() {
    FrameFixture f;
    f.WriteNewsTree();
    f.Create();
    f.Search(QStringLiteral("新闻"), 0);
    QCOMPARE(f.messages.texts, QStringList{QStringLiteral("请您选择一个频道！")});
    QCOMPARE(f.Status()->text(), QStringLiteral("就绪"));
    QCOMPARE(f.frame->m_bSearchResults, 0);
  }

  void nothingFoundLeavesTheFlag() {
    FrameFixture f;
    f.WriteNewsTree();
    f.Create();
    // A channel is chosen first, so that the test can show that even a search without hits drops
    // the selection while the flag stays 0.
    f.Tree()->setCurrentItem(f.Tree()->NodeOf(1));
    f.Search(QStringLiteral("无此标题"), 1);
    QCOMPARE(f.Status()->text(), QStringLiteral("共找到0条符合要求的新闻"));
    QCOMPARE(f.frame->m_bSearchResults, 0);
    QVERIFY(!f.Tree()->currentItem());
  }

  // 700 + 500 matches: the warning comes after the second channel, before the status text.
  void limitWarnsBeforeTheStatus() {
    FrameFixture f;
    ChannelTreeNode& group = f.tree.AddGroup("g", true);
    // The limit is checked between channels, not between items: 700 is below 1000, so the second
    // channel is searched whole and makes 1200, and then the search stops. The three matches of
    // the last channel are missing from the total, which would otherwise be 1203.
    for (int count : {700, 500, 3}) {
      std::vector<const char*> titles(static_cast<size_t>(count), "match");
      f.AddChannel("c", titles, &group);
    }
    f.Create();
    f.Search(QStringLiteral("MATCH"), 1);
    QCOMPARE(f.messages.texts,
             QStringList{QStringLiteral("符合要求的条目多于1000条，只返回部分结果。")});
    // The recorded status is still the idle text, which proves that the box came up before the
    // total was written.
    QCOMPARE(f.messages.statusAtShow, QStringList{QStringLiteral("就绪")});
    QCOMPARE(f.Status()->text(), QStringLiteral("共找到1200条符合要求的新闻"));
  }

  // gleanpost-cli search prints the rows the window's list shows for the same selection:
  // channel, time, title and the item's link, in the list's order.
  void toolPrintsTheWindowsRows() {
    FrameFixture f;
    f.WriteNewsTree();
    f.Create();
    f.Tree()->setCurrentItem(f.Tree()->topLevelItem(0));
    f.Search(QStringLiteral(" RSS "), 0);
    CGleanpostView* list = f.frame->GetListView();
    QCOMPARE(list->RowCount(), 2);
    QCOMPARE(f.Status()->text(), QStringLiteral("共找到2条符合要求的新闻"));
    std::string expected;
    for (int row = 0; row < list->RowCount(); ++row) {
      const uint32_t data = list->RowData(row);
      // Splits the row's data back into channel and item, and reads the item from the stored file
      // to get its link, which is not taken from a column of the list.
      const ChannelEntry& entry = f.Tree()->m_entries[data >> 16];
      CRssDoc stored;
      QCOMPARE(stored.ReadDataFile(DataFilePath(entry.strLink)), std::string());
      const std::string link = stored.GetItem(static_cast<int>(data & 0xFFFF)).m_strLink;
      // The list's columns are joined in the tool's order, 3, 2, 1 and then the link. They are
      // converted to UTF-8 because that is what the tool prints.
      expected += AnsiToUtf8(list->RowText(row, 3) + "\t" + list->RowText(row, 2) + "\t" +
                             list->RowText(row, 1) + "\t" + link) +
                  "\n";
    }

    // The output goes to a folder of its own, so the redirection adds no file to the state folder
    // that the tool reads.
    TempDir io;
    const std::string command = Quote(GP_CLI_PATH) + " --home " + Quote(f.dir.Path()) +
                                " search ' RSS ' --group 新闻 >" + Quote(io.File("out"));
    const int status = std::system(command.c_str());
    // system() returns a wait status, not an exit code. The macros accept a normal exit with 0 and
    // reject a signal or the shell's 127 for a program it cannot find.
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(QString::fromStdString(ReadFileBytes(io.File("out"))),
             QString::fromStdString(expected));
  }
};

QTEST_MAIN(SearchViewTest)

#include "search_view_test.moc"
