// Marking and unread reading through the main frame: the list's context menu, 全部标记为已读 for a
// channel, a group and everything (also while a worker merges the same channel), 下一条未读's
// order and wrap, and 只显示未读.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "platform/command_ids.h"
#include "shell/main_frame.h"
#include "shell/reading_fixture.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "support/http_test_server.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

using namespace reading_fixture;

namespace {

// Answers every question with `answer` and keeps the texts.
class AnsweringMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString& text, Icon, Buttons, Answer) override {
    texts << text;
    return answer;
  }
  QStringList texts;
  Answer answer = Answer::Yes;
};

}  // namespace

class MarkingTest : public QObject {
  Q_OBJECT

  // The reading fixture with a message box that answers as the test says.
  struct Fixture : ReadingFixture {
    AnsweringMessageBox asking;
    void Create() {
      frame = std::make_unique<CMainFrame>(settings, profile, asking);
      frame->LoadFrameState();
      QVERIFY(frame->Create());
      frame->SetBrowsers(&pane, &window);
      frame->show();
    }
    void CreateWithChannels() {
      WriteChannels();
      Create();
    }
    void Trigger(int command) {
      frame->UpdateCommandUI();
      frame->Action(command)->trigger();
    }
    // Triggers `command`; unless the user was asked and said no, waits until the marking is
    // done.
    void MarkAll(int command) {
      QSignalSpy done(frame.get(), &CMainFrame::markingFinished);
      const qsizetype asked = asking.texts.size();
      Trigger(command);
      const bool refused = asking.texts.size() > asked && asking.answer != MessageBox::Answer::Yes;
      if (!refused && done.isEmpty()) QVERIFY(done.wait(10000));
    }
    QList<int> Images() {
      QList<int> images;
      for (int row = 0; row < List()->RowCount(); ++row)
        images << List()->RowImage(row);
      return images;
    }
  };

 private slots:
  // Rows of the shown channel and search rows of others, selected together, take the flag in
  // the list, the labels and the files; the menu holds the four entries.
  void markingSelectedRows() {
    Fixture f;
    f.CreateWithChannels();
    QCOMPARE(f.frame->ListMenu()->actions().size(), 4);
    QCOMPARE(f.frame->ListMenu()->actions().at(3), f.frame->Action(cmd::kDelete));
    f.SelectChannel(1);  // 科技: b0 .. b4 unread
    f.List()->SelectRow(0);
    QCOMPARE(f.Label(1), QStringLiteral("科技(4/5)"));
    f.List()->SelectRow(2, false);
    QTest::mouseClick(f.List()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      f.List()->visualRect(f.List()->model()->index(3, 1)).center());
    QCOMPARE(f.List()->SelectedRows(), (std::vector<int>{2, 3}));
    f.Trigger(cmd::kMarkRead);
    QCOMPARE(f.Images(), (QList<int>{0, 1, 0, 0, 1}));
    QCOMPARE(f.Label(1), QStringLiteral("科技(2/5)"));
    QCOMPARE(f.Stored(f.tech).GetUnreadCount(), 2);

    f.List()->SelectRow(0, false);
    f.Trigger(cmd::kMarkUnread);
    QCOMPARE(f.Images(), (QList<int>{1, 1, 0, 0, 1}));
    QCOMPARE(f.Label(1), QStringLiteral("科技(3/5)"));
    QCOMPARE(f.Stored(f.tech).GetItem(0).m_bRead, 0);
    QCOMPARE(f.Stored(f.news).GetUnreadCount(), 4);  // another channel untouched

    // Search rows name their channel.
    f.List()->Clear();
    ListRow row;
    row.image = 1;
    row.data = (0u << 16) | 2u;  // 要闻, 无摘要
    f.List()->AddRow(row);
    f.List()->SelectRow(0, false);
    f.Trigger(cmd::kMarkRead);
    QCOMPARE(f.Stored(f.news).GetItem(2).m_bRead, 1);
    QCOMPARE(f.Label(0), QStringLiteral("要闻(3/5)"));
    QCOMPARE(f.List()->RowImage(0), 0);
  }

  void markingAllAsksForGroupsAndEverything_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("node");  // a channel's index, or -1 - a top-level group's
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("labels");
    QTest::newRow("a channel") << int(cmd::kMarkChannelRead) << 0 << QString()
                               << "要闻(0/5) 科技(5/5) 图书(3/3)";
    QTest::newRow("a group") << int(cmd::kMarkChannelRead) << -1
                             << "确定要将频道组\"新闻\"中的所有新闻标记为已读吗？"
                             << "要闻(0/5) 科技(0/5) 图书(3/3)";
    QTest::newRow("everything") << int(cmd::kMarkAllRead) << 0
                                << "确定要将所有频道的新闻标记为已读吗？"
                                << "要闻(0/5) 科技(0/5) 图书(0/3)";
  }
  void markingAllAsksForGroupsAndEverything() {
    QFETCH(int, command);
    QFETCH(int, node);
    QFETCH(QString, question);
    QFETCH(QString, labels);
    for (const MessageBox::Answer answer : {MessageBox::Answer::No, MessageBox::Answer::Yes}) {
      Fixture f;
      f.CreateWithChannels();
      f.asking.answer = answer;
      f.SelectChannel(1);  // the shown channel is marked through its own save
      if (node >= 0) {
        f.Tree()->setCurrentItem(f.Tree()->NodeOf(node));
      } else {
        f.Tree()->setCurrentItem(f.Tree()->topLevelItem(0));
      }
      f.MarkAll(command);
      QCOMPARE(f.asking.texts, question.isEmpty() ? QStringList() : QStringList{question});
      const QString got = f.Label(0) + " " + f.Label(1) + " " + f.Label(2);
      QCOMPARE(got, answer == MessageBox::Answer::No && !question.isEmpty()
                        ? QStringLiteral("要闻(4/5) 科技(5/5) 图书(3/3)")
                        : labels);
      QCOMPARE(QString("要闻(%1/5)").arg(f.Stored(f.news).GetUnreadCount()), f.Label(0));
      QCOMPARE(QString("科技(%1/5)").arg(f.Stored(f.tech).GetUnreadCount()), f.Label(1));
    }
  }

  // 全部标记为已读 on the shown channel while a worker merges two new items into it: nothing
  // the worker brought is lost, and its items stay unread.
  void markingAllWhileAWorkerMergesKeepsItsNewItemsUnread() {
    HttpTestServer server;
    Fixture f;
    ServeNewsWithTwoMore(f, server);
    f.Create();
    f.SelectChannel(0);
    QCOMPARE(f.List()->RowCount(), 3);
    MergeBehindTheWindow(f, server);
    f.MarkAll(cmd::kMarkChannelRead);  // the window still lists the three it loaded
    QTRY_VERIFY_WITH_TIMEOUT(!f.frame->Updates().AnyBusy(), 10000);
    const CRssDoc after = f.Stored(f.news);
    QCOMPARE(after.GetItemCount(), 5);
    QCOMPARE(after.GetUnreadCount(), 2);
    QCOMPARE(after.GetItem(3).m_bRead + after.GetItem(4).m_bRead, 0);
    QCOMPARE(f.Label(0), QStringLiteral("要闻(2/5)"));
  }

  // Space goes to the next unread row after the selection, then to the first unread item of the
  // next channel in tree order that has any, round to the start; with nothing unread the status
  // bar says so.
  void nextUnreadFollowsTheListThenTheTree() {
    Fixture f;
    f.CreateWithChannels();
    f.SelectChannel(0);  // 要闻 rows: AUTHOR TIME, 无摘要, 旧闻 (read), 脚本, 本地
    f.List()->setFocus();
    QStringList shown;
    for (int i = 0; i < 12; ++i) {
      QTest::keyClick(f.List(), Qt::Key_Space);
      const int row = f.List()->FirstSelectedRow();
      shown << (row < 0 ? QString() : ToQString(f.List()->RowText(row, 1)));
    }
    QCOMPARE(shown, (QStringList{"AUTHOR TIME", "无摘要", "脚本", "本地", "b0", "b1", "b2", "b3",
                                 "b4", "c0", "c1", "c2"}));
    QCOMPARE(f.Label(2), QStringLiteral("图书(0/3)"));
    QTest::keyClick(f.List(), Qt::Key_Space);
    QCOMPARE(f.Status(), QStringLiteral("没有未读的新闻。"));

    // An item marked unread above the selection is found by going round.
    f.SelectChannel(1);
    f.List()->SelectRow(0, false);
    f.Trigger(cmd::kMarkUnread);
    f.SelectChannel(2);
    f.List()->SelectRow(2, false);
    f.Trigger(cmd::kNextUnread);
    QCOMPARE(f.frame->m_curDoc.m_strUrl, f.tech);
    QCOMPARE(ToQString(f.List()->RowText(f.List()->FirstSelectedRow(), 1)), QStringLiteral("b0"));
  }

  // 只显示未读 lists unread rows only; a row read meanwhile stays until the list is filled
  // again; the choice is kept in the profile.
  void unreadOnlyListsUnreadRows() {
    Fixture f;
    f.CreateWithChannels();
    f.SelectChannel(0);
    f.Trigger(cmd::kUnreadOnly);
    QCOMPARE(f.profile.values["Config/UnreadOnly"], 1);
    QCOMPARE(f.Titles(), (QStringList{"AUTHOR TIME", "无摘要", "脚本", "本地"}));
    f.List()->SelectRow(1);
    QCOMPARE(f.Titles().size(), 4);
    QCOMPARE(f.List()->RowImage(1), 0);
    f.SelectChannel(1);
    f.SelectChannel(0);
    QCOMPARE(f.Titles(), (QStringList{"AUTHOR TIME", "脚本", "本地"}));
    f.Trigger(cmd::kUnreadOnly);
    QCOMPARE(f.Titles().size(), 5);

    Fixture again;
    again.profile.values["Config/UnreadOnly"] = 1;
    again.CreateWithChannels();
    QVERIFY(again.frame->Action(cmd::kUnreadOnly)->isChecked());
  }
};

int main(int argc, char** argv) {
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    unsetenv(name);
  setenv("no_proxy", "*", 1);
  QApplication app(argc, argv);
  MarkingTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "marking_test.moc"
