// The reading path through the main frame: choosing channels, showing items, the item page,
// previous and next, the sort commands, and a read flag that meets an update worker.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTest>
#include <QTreeWidgetItem>
#include <QUrl>

#include "chrome/message_box.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "shell/item_page.h"
#include "shell/main_frame.h"
#include "shell/reading_fixture.h"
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

using namespace reading_fixture;

class ReadingTest : public QObject {
  Q_OBJECT

  using Fixture = ReadingFixture;

  // The page of 要闻's item 1 (titled "AUTHOR TIME", by 张三), as it must be byte for byte.
  static std::string ExpectedPageOfItem1() {
    const std::string title = "AUTHOR TIME";
    std::string page =
        "<html><head><base href=\"http://127.0.0.1:9/news.xml\"><meta http-equiv=\"Content-Type\" "
        "content=\"text/html; charset=gb2312\"><title>" +
        title +
        "</title><style type=\"text/css\">body,td,p,li,select,input {font-size:12px}.f16 "
        "{font-size: 16px;color: 144CA8;font-weight: bold;line-height: 28px;}.a01 {font-size: "
        "12px;color: 909090;}.f14 {font-size: 14px;line-height: 18px;}</style></head>"
        "<body bgcolor=\"EFF3F7\" leftmargin=0 topmargin=0 marginwidth=0 marginheight=0><center>"
        "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"10\"><tr><td>"
        "<p><span class=\"f16\">" +
        title + "<br></span> <span class=\"a01\"> \u30002024/01/03 08:00 张三</span><br>" +
        "<span class=\"a01\">" + std::string(76, '-') + "<br></span>" +
        "<span class=\"f14\" id=zoom><p>正文</p></span></p>"
        "<p>【<a href=\"http://example.com/1\">详细内容</a>】【<a "
        "href=\"http://example.com/c/1\">评论</a>】</p></td></tr></table></center></body></html>";
    return Utf8ToAnsi(page, true);
  }

 private slots:
  void itemPageTemplateIsItsBytes() {
    QCOMPARE(int(ItemPageTemplate().size()), 809);
    QCOMPARE(ToQString(ItemPageTemplate()).size(), 802);
    const RssItem item = NewsItems()[1];
    QCOMPARE(RenderItemPage(item, "2024/01/03 08:00", "http://127.0.0.1:9/news.xml"),
             ExpectedPageOfItem1());
  }

  // What the item pane is sent to, by reading mode, description and link.
  void selectingAnItemShowsIt_data() {
    QTest::addColumn<int>("readType");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("page");
    QTest::addColumn<QString>("url");  // "page": the page file; empty: nothing
    QTest::newRow("summary page") << 0 << 1 << true << "page";
    QTest::newRow("no summary: the link") << 0 << 2 << false << "http://example.com/2";
    QTest::newRow("ReadType 1: the link") << 1 << 1 << false << "http://example.com/1";
    // A link that is no web page is not opened: the item's own page shows its title instead
    // of leaving the previous item's page.
    QTest::newRow("javascript link is not opened") << 0 << 3 << true << "page";
    QTest::newRow("file link is not opened") << 1 << 4 << true << "page";
  }
  void selectingAnItemShowsIt() {
    QFETCH(int, readType);
    QFETCH(int, position);
    QFETCH(bool, page);
    QFETCH(QString, url);
    Fixture f;
    f.profile.values["Config/ReadType"] = readType;
    f.CreateWithChannels();
    f.SelectChannel(0);
    f.List()->SelectRow(f.RowOf(position));
    QCOMPARE(FileExists(f.PagePath()), page);
    if (page && position == 1) QCOMPARE(ReadFileBytes(f.PagePath()), ExpectedPageOfItem1());
    const QStringList expected =
        url.isEmpty() ? QStringList()
        : url == "page"
            ? QStringList{QUrl::fromLocalFile(QString::fromStdString(f.PagePath())).toString()}
            : QStringList{url};
    QCOMPARE(f.pane.urls, expected);
    QVERIFY(f.window.urls.isEmpty());
  }

  void selectingAnUnreadItemMarksItRead() {
    Fixture f;
    f.CreateWithChannels();
    f.SelectChannel(0);
    QCOMPARE(f.Label(0), QStringLiteral("要闻(4/5)"));
    const int row = f.RowOf(1);
    QCOMPARE(f.List()->RowImage(row), 1);
    f.List()->SelectRow(row);
    QCOMPARE(f.List()->RowImage(row), 0);
    QCOMPARE(f.Label(0), QStringLiteral("要闻(3/5)"));
    QCOMPARE(f.Stored(f.news).GetItem(1).m_bRead, 1);
    QCOMPARE(f.Stored(f.news).GetItem(2).m_bRead, 0);
    f.List()->SelectRow(f.RowOf(0));  // already read: only shown
    QCOMPARE(f.Label(0), QStringLiteral("要闻(3/5)"));
    QCOMPARE(f.pane.urls.size(), 2);
  }

  // A search row names its channel: the item is marked in that channel's file and label,
  // and the current document stays as it was; rows of deleted channels are ignored.
  void searchRowsReachTheirChannel() {
    Fixture f;
    f.CreateWithChannels();
    f.SelectChannel(0);
    f.List()->Clear();
    ListRow row;
    row.image = 1;
    row.data = (1u << 16) | 3u;  // 科技, item b3
    f.List()->AddRow(row);
    row.data = (2u << 16) | 0u;  // 图书, about to be deleted
    f.List()->AddRow(row);
    row.image = -1;  // the row that says nothing was found
    row.data = 0;
    f.List()->AddRow(row);
    f.List()->SelectRow(0);
    QCOMPARE(f.Stored(f.tech).GetItem(3).m_bRead, 1);
    QCOMPARE(f.Label(1), QStringLiteral("科技(4/5)"));
    QCOMPARE(f.frame->m_curDoc.m_strUrl, f.news);
    QCOMPARE(f.frame->m_curDoc.GetUnreadCount(), 4);
    QCOMPARE(f.pane.urls, QStringList{"http://example.com/b/3"});

    f.Tree()->DeleteNode(f.Tree()->NodeOf(2), false);
    f.List()->SelectRow(1);
    f.List()->SelectRow(2);
    QCOMPARE(f.pane.urls.size(), 1);
    QCOMPARE(f.Stored(f.books).GetUnreadCount(), 3);
  }

  // A search row reads an item of the channel the window shows: neither a worker's start (which
  // saves the shown document) nor the close turns the flag back with the window's stale copy.
  void aFlagSetFromASearchRowOfTheShownChannelStays() {
    Fixture f;
    f.CreateWithChannels();
    f.SelectChannel(1);
    f.List()->Clear();
    ListRow row;
    row.image = 1;
    row.data = (1u << 16) | 3u;  // 科技, item b3, shown with a stale unread flag
    f.List()->AddRow(row);
    f.List()->SelectRow(0);
    QCOMPARE(f.Stored(f.tech).GetItem(3).m_bRead, 1);
    QCOMPARE(f.frame->m_curDoc.GetItem(3).m_bRead, 0);

    f.frame->OnTimer(kUpdateTimerId);
    QTRY_VERIFY_WITH_TIMEOUT(!f.frame->Updates().AnyBusy(), 10000);
    QCOMPARE(f.Stored(f.tech).GetItem(3).m_bRead, 1);
    f.frame->close();
    QCOMPARE(f.Stored(f.tech).GetItem(3).m_bRead, 1);
  }

  // A data file that does not read whole (damaged magic, cut short) is listed as far as it
  // reads, the status bar says so, and no save of the window writes over it: not reading an
  // item, not a worker's start, not the close.
  void aDataFileThatDoesNotReadWholeIsNeverSavedOver_data() {
    QTest::addColumn<int>("damage");
    QTest::newRow("magic") << 0;
    QTest::newRow("truncated") << 1;
  }
  void aDataFileThatDoesNotReadWholeIsNeverSavedOver() {
    QFETCH(int, damage);
    Fixture f;
    f.WriteChannels();
    const std::string path = DataFilePath(f.tech);
    std::string bytes = ReadFileBytes(path);
    if (damage == 0) {
      bytes[3] = 'X';
    } else {
      bytes.resize(bytes.size() - 20);
    }
    QVERIFY(WriteFileAtomically(path, bytes));
    f.Create();
    f.SelectChannel(1);
    QCOMPARE(f.Status(), QStringLiteral("读取文件失败！"));
    if (f.List()->RowCount() > 0) f.List()->SelectRow(0);
    f.frame->OnTimer(kUpdateTimerId);
    QTRY_VERIFY_WITH_TIMEOUT(!f.frame->Updates().AnyBusy(), 10000);
    f.SelectChannel(0);
    f.SelectChannel(1);
    f.frame->close();
    QCOMPARE(ReadFileBytes(path), bytes);
  }

  // The labels follow the data files, not config.xml's counts: at start for files changed since
  // config.xml was written (the tool ran while no reader did), and at the close for files the
  // tool changed while this reader ran, so the close never writes their old counts back.
  void countsFollowTheDataFiles() {
    Fixture f;
    f.WriteChannels();  // config.xml says (0/0) everywhere; the files were written after it
    f.Create();
    QCOMPARE(f.Label(0), QStringLiteral("要闻(4/5)"));
    QCOMPARE(f.Label(1), QStringLiteral("科技(5/5)"));

    QCOMPARE(MarkStoredChannelRead(f.tech),
             std::string());  // as gleanpost-cli mark-read does meanwhile
    f.frame->close();
    const ChannelTree saved = LoadChannelTree(ChannelTreePath());
    QCOMPARE(saved.entries[1].nUnReadNewsNum, 0);
    QCOMPARE(saved.entries[1].nAllNewsNum, 5);
    QCOMPARE(saved.entries[0].nUnReadNewsNum, 4);
  }

  // The status text follows the list: a channel selected with nothing stored says (0/0) until
  // its background fetch fills the list, then what the list holds; a rename of the shown
  // channel reaches it too.
  void theStatusTextFollowsTheListAndTheName() {
    HttpTestServer server;
    HttpTestServer::Response response;
    response.body = NumberedFeed(4);
    server.Serve("/fresh.xml", response);
    Fixture f;
    f.tech = server.Url("/fresh.xml");
    f.WriteChannels();
    QVERIFY(std::remove(DataFilePath(f.tech).c_str()) == 0);  // just imported: nothing stored
    f.Create();
    f.SelectChannel(1);
    QCOMPARE(f.Status(), QStringLiteral("频道\"科技\"共有0条新闻，其中0条未读"));
    QTRY_COMPARE_WITH_TIMEOUT(f.List()->RowCount(), 4, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f.Status(), QStringLiteral("频道\"科技\"共有4条新闻，其中4条未读"),
                              10000);
    QVERIFY(f.Tree()->EndRename(f.Tree()->NodeOf(1), QStringLiteral("数码")));
    QCOMPARE(f.Status(), QStringLiteral("频道\"数码\"共有4条新闻，其中4条未读"));
  }

  void choosingChannelsAndGroups() {
    Fixture f;
    f.CreateWithChannels();
    f.SelectChannel(0);
    QCOMPARE(f.Status(), QStringLiteral("频道\"要闻\"共有5条新闻，其中4条未读"));
    QCOMPARE(f.Titles(), (QStringList{"AUTHOR TIME", "无摘要", "旧闻", "脚本", "本地"}));
    QCOMPARE(ToQString(f.List()->RowText(0, 2)), QStringLiteral("2024/01/03 08:00"));
    QCOMPARE(f.List()->SortHeader()->ArrowColumn(), 2);
    QVERIFY(!f.List()->SortHeader()->ArrowAscending());

    f.Tree()->setCurrentItem(f.Tree()->topLevelItem(1));  // a group
    QCOMPARE(f.List()->RowCount(), 0);
    QCOMPARE(f.frame->m_curDoc.GetItemCount(), 0);
    QCOMPARE(f.Status(), QStringLiteral("频道\"要闻\"共有5条新闻，其中4条未读"));

    f.SelectChannel(2);  // 墨沃图书: document order, no arrow, the sort state untouched
    QCOMPARE(f.Titles(), (QStringList{"c0", "c1", "c2"}));
    QCOMPARE(f.List()->SortHeader()->ArrowColumn(), -1);
    QVERIFY(f.Checked(cmd::kSortByTime) && f.Checked(cmd::kSortDesc));
    f.SelectChannel(1);
    QCOMPARE(f.List()->SortHeader()->ArrowColumn(), 2);
    QCOMPARE(f.Titles().first(), QStringLiteral("b0"));
  }

  // 上一条 and 下一条 start from the bottom-most selected row and leave one row selected.
  void previousAndNext_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("next");
    QTest::addColumn<bool>("fromWindow");
    QTest::addColumn<int>("target");
    QTest::newRow("next after the bottom-most of three")
        << QList<int>{0, 1, 2} << true << false << 3;
    QTest::newRow("next on the last row wraps") << QList<int>{4} << true << false << 0;
    QTest::newRow("next with nothing selected") << QList<int>{} << true << false << 0;
    QTest::newRow("previous on row 0 wraps") << QList<int>{0} << false << false << 4;
    QTest::newRow("previous before the bottom-most") << QList<int>{1, 3} << false << false << 2;
    QTest::newRow("previous with nothing selected") << QList<int>{} << false << false << 4;
    QTest::newRow("next from the window") << QList<int>{1} << true << true << 2;
  }
  void previousAndNext() {
    QFETCH(QList<int>, selected);
    QFETCH(bool, next);
    QFETCH(bool, fromWindow);
    QFETCH(int, target);
    Fixture f;
    f.CreateWithChannels();
    f.SelectChannel(1);
    {
      const QSignalBlocker quiet(f.List());
      for (int row : selected)
        f.List()->selectionModel()->select(f.List()->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    BrowserView* from = fromWindow ? static_cast<BrowserView*>(&f.window) : &f.pane;
    next ? f.frame->SelectNextItem(from) : f.frame->SelectPrevItem(from);
    QCOMPARE(f.List()->SelectedRows(), std::vector<int>{target});
    QCOMPARE(f.List()->RowImage(target), 0);
    const QString link = QStringLiteral("http://example.com/b/%1").arg(target);
    QCOMPARE(f.pane.urls, QStringList{link});
    QCOMPARE(f.window.urls, fromWindow ? QStringList{link} : QStringList());
  }

  void previousAndNextOnAnEmptyListDoNothing() {
    Fixture f;
    f.CreateWithChannels();
    f.Tree()->setCurrentItem(f.Tree()->topLevelItem(0));
    f.frame->SelectNextItem(&f.pane);
    f.frame->SelectPrevItem(&f.window);
    QVERIFY(f.List()->SelectedRows().empty());
    QVERIFY(f.pane.urls.isEmpty() && f.window.urls.isEmpty());
  }

  // A double click opens the link in the separate window; its first click has shown the item.
  void doubleClickOpensTheSeparateWindow() {
    Fixture f;
    f.CreateWithChannels();
    f.frame->showNormal();
    f.frame->resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(f.frame.get()));
    f.SelectChannel(0);
    const QRect rect = f.List()->visualRect(f.List()->model()->index(f.RowOf(1), 1));
    QTest::mouseDClick(f.List()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QCOMPARE(f.window.activations, 1);
    QCOMPARE(f.window.urls, QStringList{"http://example.com/1"});
    QCOMPARE(f.pane.urls.size(), 1);
    QCOMPARE(f.Label(0), QStringLiteral("要闻(3/5)"));

    // Links a feed points at local files or scripts are never opened.
    f.List()->SelectRow(f.RowOf(4), false);
    f.frame->OpenSelectedItemLink();
    f.frame->OpenInBrowserWindow("javascript:alert(1)");
    f.frame->OpenInBrowserWindow("");
    QCOMPARE(f.window.activations, 1);
    f.frame->OpenInBrowserWindow("HTTPS://example.com/upper");
    QCOMPARE(f.window.urls.last(), QStringLiteral("HTTPS://example.com/upper"));
  }

  void sortCommandsAndTheirMarks() {
    Fixture f;
    f.CreateWithChannels();
    f.SelectChannel(0);
    QVERIFY(f.Checked(cmd::kSortByTime) && f.Checked(cmd::kSortDesc));
    f.frame->Action(cmd::kSortByTitle)->trigger();  // the direction stays descending
    QCOMPARE(f.Titles(), (QStringList{"无摘要", "旧闻", "脚本", "本地", "AUTHOR TIME"}));
    QVERIFY(f.Checked(cmd::kSortByTitle) && !f.Checked(cmd::kSortByTime));
    QVERIFY(f.Checked(cmd::kSortDesc));
    f.frame->Action(cmd::kSortAsc)->trigger();
    QCOMPARE(f.Titles().first(), QStringLiteral("AUTHOR TIME"));
    QVERIFY(f.Checked(cmd::kSortAsc) && !f.Checked(cmd::kSortDesc));
    f.frame->Action(cmd::kSortByState)->trigger();  // read before unread
    QCOMPARE(f.Titles().first(), QStringLiteral("旧闻"));
    QCOMPARE(f.List()->RowImage(4), 1);

    // A header click moves the marks too, and re-evaluating the commands keeps them.
    f.List()->SortItems(0, 0, 1);
    emit f.List()->header()->sectionClicked(3);
    f.frame->UpdateCommandUI();
    QVERIFY(f.Checked(cmd::kSortByAuthor) && !f.Checked(cmd::kSortByState));
    QVERIFY(f.Checked(cmd::kSortAsc));
  }

  // The time column sorts by the moment to the second, then in the feed's own order; a date
  // that is no date sorts by when its item was fetched and shows as the feed wrote it.
  void timeColumnSortsByTheMomentThenTheFeedsOrder() {
    Fixture f;
    f.CreateWithChannels();
    std::vector<RssItem> items = {
        Item("a", "Mon, 01 Jan 2024 08:00:10 GMT", "http://example.com/a", 0),
        Item("b", "Mon, 01 Jan 2024 08:00:50 GMT", "http://example.com/b", 0),
        Item("c", "Mon, 01 Jan 2024 03:00:50 EST", "http://example.com/c", 0),  // b's second
        Item("d", "nonsense", "http://example.com/d", 0),
        Item("e", "Mon, 01 Jan 2024 07:59:00 GMT", "http://example.com/e", 0)};
    items[3].m_tFetched = 1704096030;  // 2024-01-01 08:00:30 UTC
    f.WriteDoc(f.tech, items);
    f.SelectChannel(1);
    QVERIFY(f.Checked(cmd::kSortByTime) && f.Checked(cmd::kSortDesc));
    QCOMPARE(f.Titles(), (QStringList{"b", "c", "d", "a", "e"}));
    f.frame->Action(cmd::kSortAsc)->trigger();
    QCOMPARE(f.Titles(), (QStringList{"e", "a", "d", "b", "c"}));
    QCOMPARE(ToQString(f.List()->RowText(2, 2)), QStringLiteral("nonsense"));
  }

  // A stored column out of 0 .. 3 leaves the rows in document order without arrows or marks.
  void storedSortColumnOutOfRange_data() {
    QTest::addColumn<int>("column");
    QTest::newRow("-1") << -1;
    QTest::newRow("7") << 7;
  }
  void storedSortColumnOutOfRange() {
    QFETCH(int, column);
    Fixture f;
    f.profile.values["Config/ListColumn"] = column;
    f.CreateWithChannels();
    f.SelectChannel(0);
    QCOMPARE(f.Titles(), (QStringList{"旧闻", "AUTHOR TIME", "无摘要", "脚本", "本地"}));
    QCOMPARE(f.List()->SortHeader()->ArrowColumn(), -1);
    for (int id : {cmd::kSortByState, cmd::kSortByTitle, cmd::kSortByTime, cmd::kSortByAuthor})
      QVERIFY(!f.Checked(id));
  }

  // The sort order and the column widths come from the profile and go back to it at close.
  void sortStateAndWidthsSurviveARestart() {
    Fixture f;
    f.profile.values["Config/ListColumn"] = 1;
    f.profile.values["Config/ListAsc"] = 1;
    f.profile.values["Frame/Col1"] = 300;
    f.CreateWithChannels();
    int column = 0;
    int ascending = 0;
    f.List()->GetSortState(column, ascending);
    QCOMPARE(column, 1);
    QCOMPARE(ascending, 1);
    QCOMPARE(f.List()->ColumnWidth(1), 300);
    QVERIFY(f.Checked(cmd::kSortByTitle) && f.Checked(cmd::kSortAsc));

    f.frame->Action(cmd::kSortByAuthor)->trigger();
    f.frame->Action(cmd::kSortDesc)->trigger();
    f.List()->header()->resizeSection(2, 150);
    f.frame->SaveAndClose();
    QCOMPARE(f.profile.values["Config/ListColumn"], 3);
    QCOMPARE(f.profile.values["Config/ListAsc"], 0);
    QCOMPARE(f.profile.values["Frame/Col1"], 300);
    QCOMPARE(f.profile.values["Frame/Col2"], 150);
  }

  // 1127 refills the list of the channel shown, and only of that one.
  void channelUpdatedRefillsTheShownList() {
    Fixture f;
    f.CreateWithChannels();
    f.SelectChannel(0);
    std::vector<RssItem> items = NewsItems();
    items.push_back(Item("新来的", "Thu, 04 Jan 2024 08:00:00 GMT", "http://example.com/5", 0));
    f.WriteDoc(f.news, items);
    FrameMessage other;
    other.msg = WM_CHANNEL_UPDATED;
    other.wParam = 1;
    f.frame->SendToFrame(std::move(other));
    QCOMPARE(f.List()->RowCount(), 5);
    FrameMessage shown;
    shown.msg = WM_CHANNEL_UPDATED;
    shown.wParam = 0;
    f.frame->SendToFrame(std::move(shown));
    QCOMPARE(f.List()->RowCount(), 6);
    QCOMPARE(f.Titles().first(), QStringLiteral("新来的"));
  }

  // A page that cannot be written is reported and not shown; the item is still marked read.
  void pageThatCannotBeWrittenIsReported() {
    Fixture f;
    f.CreateWithChannels();
    QVERIFY(mkdir(f.PagePath().c_str(), 0700) == 0);  // a folder where the file must go
    f.SelectChannel(0);
    f.List()->SelectRow(f.RowOf(1));
    QCOMPARE(f.messages.texts.size(), 1);
    QVERIFY(f.pane.urls.isEmpty());
    QCOMPARE(f.Stored(f.news).GetItem(1).m_bRead, 1);
  }

  // An update of the shown channel has written its merged file but the window has not yet
  // heard of it: the window's stale copy must not drop the new items, and the flag set then
  // must survive the reload that follows.
  void readFlagSetWhileAWorkerMergesSurvives() {
    HttpTestServer server;
    Fixture f;
    ServeNewsWithTwoMore(f, server);
    f.Create();
    f.SelectChannel(0);
    QCOMPARE(f.List()->RowCount(), 3);
    MergeBehindTheWindow(f, server);
    f.List()->SelectRow(f.RowOf(1));
    QCOMPARE(f.Stored(f.news).GetItemCount(), 5);
    QCOMPARE(f.Stored(f.news).GetItem(1).m_bRead, 1);
    QCOMPARE(f.List()->RowCount(), 5);

    QTRY_VERIFY_WITH_TIMEOUT(!f.frame->Updates().AnyBusy(), 10000);
    QCOMPARE(f.List()->RowCount(), 5);
    QCOMPARE(f.List()->RowImage(f.RowOf(1)), 0);
    QCOMPARE(f.Stored(f.news).GetItem(1).m_bRead, 1);
    QCOMPARE(f.Label(0), QStringLiteral("要闻(3/5)"));
  }
};

int main(int argc, char** argv) {
  // Only our own server on 127.0.0.1 is ever asked; no proxy may stand in between.
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    unsetenv(name);
  setenv("no_proxy", "*", 1);
  QApplication app(argc, argv);
  ReadingTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "reading_test.moc"
