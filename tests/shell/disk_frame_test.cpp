// The reader on a state folder that cannot take what it writes: a small disk that is full, and
// a folder mounted read-only. Every failed save is said, nothing unsaved is announced, and a
// damaged config.xml that cannot be kept is never written over.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include "dialogs/new_group_dlg.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "shell/main_frame.h"
#include "shell/news_tip_dlg.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/memory_profile.h"
#include "support/private_mounts.h"
#include "support/recorded_message_box.h"
#include "support/temp_dir.h"
#include "views/tree_view_ex.h"

namespace {

const bool kInPrivateMounts = EnterPrivateMounts();

std::string FeedXml(int items) {
  std::string xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>";
  for (int i = 0; i < items; ++i)
    xml += "<item><title>第" + std::to_string(i) + "条</title><link>http://x/" + std::to_string(i) +
           "</link><description>" + std::string(300, 'd') + "</description></item>";
  return xml + "</channel></rss>";
}

std::string TreeXml(const std::string& url) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><tree><folder name=\"组\" open=\"1\">"
         "<channel><name>甲</name><link>" +
         url +
         "</link><AllNewsNum>1</AllNewsNum><UnReadNewsNum>1</UnReadNewsNum></channel>"
         "</folder></tree></config>";
}

}  // namespace

class DiskFrameTest : public QObject {
  Q_OBJECT

  struct Fixture {
    TempDir home;
    SmallDisk disk{home.Path(), 256 * 1024};
    EnvGuard homeVar{"GLEANPOST_HOME", home.Path()};
    EnvGuard noProxy{"no_proxy", "*"};
    MemoryProfile profile;
    AppSettings settings;
    RecordedMessageBox messages;
    HttpTestServer server;
    std::string url;
    std::unique_ptr<CMainFrame> frame;

    Fixture() {
      profile.values["Config/UpdateAll"] = 0;
      HttpTestServer::Response feed;
      feed.body = FeedXml(400);
      server.Serve("/feed.xml", feed);
      url = server.Url("/feed.xml");
    }
    void Prepare() {
      QVERIFY(disk.Ok());
      WriteFileBytes(ChannelTreePath(), TreeXml(url));
      EnsureDirectory(GetDataDir());
      CRssDoc stored;
      stored.m_strUrl = url;
      RssItem item;
      item.m_strLink = item.m_strTitle = "http://x/old";
      stored.AddItem(item);
      QCOMPARE(stored.Save(), std::string());
    }
    void Create() {
      frame = std::make_unique<CMainFrame>(settings, profile, messages);
      frame->LoadFrameState();
      QVERIFY(frame->Create());
      frame->show();
      QCoreApplication::processEvents();
    }
    QString Status() { return frame->findChild<QLabel*>(QStringLiteral("statusText"))->text(); }
  };

 private slots:
  void initTestCase() {
    if (!kInPrivateMounts) QSKIP("no mount namespace on this machine");
  }

  // 400 new items that do not fit: the status bar names the channel, no pop-up comes, and
  // the label keeps the counts of what is stored.
  void anUpdateOnAFullDiskIsSaidAndAnnouncesNothing() {
    Fixture f;
    f.Prepare();
    f.disk.Fill();
    f.Create();
    f.frame->Action(cmd::kUpdateAll)->trigger();
    QTRY_VERIFY2_WITH_TIMEOUT(f.Status().contains(QStringLiteral("失败")), qPrintable(f.Status()),
                              20000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.frame->Updates().AnyBusy(), 20000);
    QCOMPARE(f.Status(), QStringLiteral("更新频道\"甲\"失败！保存文件失败！"));
    QVERIFY(f.frame->NewsTip()->State().Tips().empty());
    QCOMPARE(f.frame->GetTreeView()->NodeOf(0)->text(0), QStringLiteral("甲(1/1)"));
  }

  // A folder that cannot be written is said once at start, and a group made there is said not
  // to have been saved (instead of being gone at the next start without a word).
  void aReadOnlyFolderIsSaidAtStartAndAtEverySave() {
    Fixture f;
    f.Prepare();
    QVERIFY(f.disk.MakeReadOnly());
    f.Create();
    QCOMPARE(f.messages.texts.size(), 1);
    QVERIFY2(
        f.messages.texts[0].contains(
            QStringLiteral("状态文件夹\"%1\"无法写入").arg(QString::fromStdString(f.home.Path()))),
        qPrintable(f.messages.texts[0]));
    QTimer::singleShot(0, [] {
      if (auto* dialog = qobject_cast<CNewGroupDlg*>(QApplication::activeModalWidget())) {
        dialog->findChild<QLineEdit*>(QStringLiteral("edit1001"))->setText(QStringLiteral("科学"));
        dialog->accept();
      }
    });
    f.frame->Action(cmd::kNewGroup)->trigger();
    QCOMPARE(f.Status(),
             QStringLiteral("保存文件失败！ ") + QString::fromStdString(ChannelTreePath()));
    QCOMPARE(f.messages.texts.size(), 1);  // once
  }

  // A damaged config.xml on a disk too full for its copy: the reader says it cannot keep it and
  // never writes over it, whatever the user changes.
  void aDamagedTreeThatCannotBeKeptIsNeverWrittenOver() {
    Fixture f;
    f.Prepare();
    const std::string damaged = TreeXml(f.url).substr(0, 120);
    WriteFileBytes(ChannelTreePath(), damaged);
    f.disk.Fill();
    f.Create();
    QCOMPARE(f.messages.texts.size(), 1);
    QVERIFY2(f.messages.texts[0].contains(QStringLiteral("无法另存")),
             qPrintable(f.messages.texts[0]));
    CTreeViewEx* tree = f.frame->GetTreeView();
    QVERIFY(tree->topLevelItemCount() > 0);
    QVERIFY(tree->EndRename(tree->topLevelItem(0), QStringLiteral("新组")));
    f.frame->close();
    QCOMPARE(ReadFileBytes(ChannelTreePath()), damaged);
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  DiskFrameTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "disk_frame_test.moc"
