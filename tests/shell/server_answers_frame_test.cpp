// The reader following what feed servers say, through its real update workers: a moved feed's
// channel takes its new address (in the tree and config.xml at once), a gone one is marked and
// left alone by 全部更新, and feeds behind a password get theirs from the secret store, which
// never holds back the other channels and is the only place the password goes.

#include <memory>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include "chrome/message_box.h"
#include "dialogs/channel_prop_dlg.h"
#include "dialogs/new_ch_page1.h"
#include "dialogs/new_ch_page2.h"
#include "dialogs/new_ch_sheet.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "shell/feed_password_book.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/feed_address.h"
#include "store/http_validators.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/memory_profile.h"
#include "support/memory_secret_store.h"
#include "support/temp_dir.h"
#include "views/tree_view_ex.h"

namespace {

class QuietMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString& text, Icon, Buttons, Answer defaultAnswer) override {
    texts << text;
    return defaultAnswer;
  }
  QStringList texts;
};

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

std::string FeedXml(const char* title, int items) {
  std::string xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>";
  xml += title;
  xml += "</title>";
  for (int i = 0; i < items; ++i)
    xml += "<item><title>i" + std::to_string(i) + "</title><link>http://example.com/" +
           std::to_string(i) + "</link></item>";
  return xml + "</channel></rss>";
}

HttpTestServer::Response Answer(int status, std::string body,
                                std::vector<std::pair<std::string, std::string>> headers = {}) {
  HttpTestServer::Response r;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

// alice:s3cret
HttpTestServer::RequestGenerator NeedsAlice(std::string body) {
  return [body](const std::string& headers) {
    if (headers.find("Authorization: Basic YWxpY2U6czNjcmV0\r\n") != std::string::npos)
      return Answer(200, body);
    return Answer(401, "<html>login</html>", {{"WWW-Authenticate", "Basic realm=\"feeds\""}});
  };
}

ChannelEntry Entry(const char* name, const std::string& url) {
  ChannelEntry entry;
  entry.strName = Cp(name);
  entry.strLink = url;
  return entry;
}

struct Fixture {
  TempDir dir;
  EnvGuard home{"GLEANPOST_HOME", dir.Path()};
  EnvGuard noProxy{"no_proxy", "*"};
  MemoryProfile profile;
  AppSettings settings;
  QuietMessageBox messages;
  std::shared_ptr<MemorySecrets> secrets = std::make_shared<MemorySecrets>();
  std::unique_ptr<CMainFrame> frame;

  Fixture() { profile.values["Config/UpdateAll"] = 0; }

  // One group 频道 with the channels, each with a stored file of one item.
  void WriteTree(const ChannelEntries& channels) {
    ChannelTree tree;
    ChannelTreeNode& group = tree.AddGroup(Cp("频道"), true);
    EnsureDirectory(GetDataDir());
    for (ChannelEntry entry : channels) {
      entry.nAllNewsNum = entry.nUnReadNewsNum = 1;
      tree.AddChannel(entry, &group);
      CRssDoc doc;
      QCOMPARE(doc.Load(entry.strLink, FeedXml("t", 1), 500), std::string());
      QCOMPARE(doc.Save(), std::string());
    }
    QVERIFY(SaveChannelTree(tree, ChannelTreePath()));
  }
  void Create() {
    frame = std::make_unique<CMainFrame>(settings, profile, messages);
    frame->Passwords().SetStoreFactory(
        [secrets = secrets] { return std::make_unique<MemorySecretStore>(secrets); });
    frame->LoadFrameState();
    QVERIFY(frame->Create());
    frame->show();
  }
  CTreeViewEx* Tree() { return frame->GetTreeView(); }
  static ChannelTree Saved() { return LoadChannelTree(ChannelTreePath()); }
  QString Label(int index) { return Tree()->NodeOf(index)->text(0); }
  QString Status() { return frame->findChild<QLabel*>(QStringLiteral("statusText"))->text(); }
  // Runs a command and waits for its worker's end.
  bool Update(int command) {
    frame->Action(command)->trigger();
    return QTest::qWaitFor([this] { return !frame->Updates().AnyBusy(); }, 20000);
  }
};

}  // namespace

class ServerAnswersFrameTest : public QObject {
  Q_OBJECT

  HttpTestServer m_server;

 private slots:
  void aMovedFeedsChannelTakesItsNewAddress() {
    Fixture f;
    const std::string from = m_server.Url("/old.xml");
    const std::string to = m_server.Url("/new.xml");
    m_server.Serve("/old.xml", Answer(308, "", {{"Location", to}}));
    m_server.Serve("/new.xml", Answer(200, FeedXml("t", 3)));
    f.WriteTree({Entry("迁", from)});
    f.Create();
    f.Tree()->setCurrentItem(f.Tree()->NodeOf(0));
    QVERIFY(f.Update(cmd::kUpdateAll));
    QCOMPARE(f.Tree()->m_entries[0].strLink, to);
    QCOMPARE(f.Label(0), QStringLiteral("迁(3/3)"));
    QCOMPARE(Fixture::Saved().entries[0].strLink, to);  // config.xml at the end of that update
    QCOMPARE(f.frame->m_curDoc.m_strUrl, to);           // the shown channel's next save too
    QVERIFY(!FileExists(DataFilePath(from)));
    const int oldHits = m_server.Hits("/old.xml");
    QVERIFY(f.Update(cmd::kUpdateAll));
    QCOMPARE(m_server.Hits("/old.xml"), oldHits);
  }

  void aGoneChannelIsMarkedAndLeftAloneByUpdateAll() {
    Fixture f;
    const std::string gone = m_server.Url("/gone.xml");
    const std::string live = m_server.Url("/live.xml");
    m_server.Serve("/gone.xml", Answer(410, FeedXml("t", 5)));
    m_server.Serve("/live.xml", Answer(200, FeedXml("t", 2)));
    f.WriteTree({Entry("去", gone), Entry("在", live)});
    f.Create();
    QVERIFY(f.Update(cmd::kUpdateAll));
    QCOMPARE(f.Label(0), QStringLiteral("去(1/1)（已失效）"));
    QCOMPARE(Fixture::Saved().entries[0].nGone, int(kGoneByServer));
    QVERIFY(f.Status().contains(QStringLiteral("服务器返回 410（该频道已永久删除）")));
    const int goneHits = m_server.Hits("/gone.xml");
    const int liveHits = m_server.Hits("/live.xml");
    QVERIFY(f.Update(cmd::kUpdateAll));
    QCOMPARE(m_server.Hits("/gone.xml"), goneHits);
    QCOMPARE(m_server.Hits("/live.xml"), liveHits + 1);
    // Selected, it says why; 更新 on it asks again, and the feed that is back brings it back.
    f.Tree()->setCurrentItem(f.Tree()->NodeOf(0));
    QVERIFY(f.Status().contains(QStringLiteral("该频道已失效")));
    m_server.Serve("/gone.xml", Answer(200, FeedXml("t", 1)));
    QVERIFY(f.Update(cmd::kUpdateChannel));
    QCOMPARE(m_server.Hits("/gone.xml"), goneHits + 1);
    QCOMPARE(f.Label(0), QStringLiteral("去(1/1)"));
    QCOMPARE(Fixture::Saved().entries[0].nGone, int(kChannelLive));
  }

  // A gone channel given a new address in 频道属性 is live again: 全部更新 fetches it there.
  void aNewAddressBringsAGoneChannelBack() {
    Fixture f;
    const std::string gone = m_server.Url("/gone-again.xml");
    const std::string elsewhere = m_server.Url("/elsewhere.xml");
    m_server.Serve("/gone-again.xml", Answer(410, ""));
    m_server.Serve("/elsewhere.xml", Answer(200, FeedXml("t", 2)));
    f.WriteTree({Entry("去", gone)});
    f.Create();
    QVERIFY(f.Update(cmd::kUpdateAll));
    QCOMPARE(Fixture::Saved().entries[0].nGone, int(kGoneByServer));
    f.Tree()->setCurrentItem(f.Tree()->NodeOf(0));
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CChannelPropDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      dialog->findChild<QLineEdit*>(QStringLiteral("edit1004"))->setText(ToQString(elsewhere));
      dialog->accept();
    });
    f.frame->Action(cmd::kChannelProperties)->trigger();
    QCOMPARE(Fixture::Saved().entries[0].strLink, elsewhere);
    QCOMPARE(Fixture::Saved().entries[0].nGone, int(kChannelLive));
    QVERIFY(!f.Label(0).contains(QStringLiteral("已失效")));
    const int hits = m_server.Hits("/elsewhere.xml");
    QVERIFY(f.Update(cmd::kUpdateAll));
    QVERIFY(m_server.Hits("/elsewhere.xml") > hits);
    QCOMPARE(f.Label(0), QStringLiteral("去(2/2)"));
  }

  // The wizard's Finish: the password to the store, the user to config.xml, the answer's
  // validators for the first update; an update then gets the password from the store.
  void aNewChannelsPasswordGoesToTheStoreAlone() {
    Fixture f;
    const std::string url = m_server.Url("/auth.xml");
    m_server.Serve("/auth.xml", NeedsAlice(FeedXml("密", 2)));
    f.Create();
    const ChannelEntries none;
    CNewChSheet sheet(f.frame.get(), 0, f.messages, f.settings, none, {});
    sheet.m_page1->m_strAddress = url;
    QCOMPARE(sheet.m_page1->m_doc.Load(url, FeedXml("密", 2), 500), std::string());
    sheet.m_page1->m_strUser = "alice";
    sheet.m_page1->m_strPassword = "s3cret";
    sheet.m_page1->m_validators.etag = "\"v1\"";
    sheet.m_page2->m_strName = Cp("密");
    sheet.m_page2->m_nItemCount = 2;
    QCOMPARE(f.frame->StoreNewChannel(sheet), 1);
    QCOMPARE(f.secrets->kept,
             (std::map<std::string, std::string>{{FeedPasswordKey(url, "alice"), "s3cret"}}));
    QCOMPARE(Fixture::Saved().entries[0].strUser, std::string("alice"));
    QVERIFY(ReadFileBytes(ChannelTreePath()).find("s3cret") == std::string::npos);
    HttpValidators validators;
    QVERIFY(ReadHttpValidators(url, "", validators));
    QCOMPARE(validators.etag, std::string("\"v1\""));

    m_server.Serve("/auth.xml", NeedsAlice(FeedXml("密", 3)));
    QVERIFY(f.Update(cmd::kUpdateAll));
    QVERIFY(f.Label(0).startsWith(QStringLiteral("密(3/3)")));
  }

  // A keyring that refuses (locked, no service) fails the channel behind a password alone.
  void aFailingSecretStoreHoldsBackNoOtherChannel() {
    Fixture f;
    m_server.Serve("/locked.xml", NeedsAlice(FeedXml("锁", 2)));
    m_server.Serve("/open.xml", Answer(200, FeedXml("开", 4)));
    ChannelEntry behind = Entry("锁", m_server.Url("/locked.xml"));
    behind.strUser = "alice";
    f.WriteTree({behind, Entry("开", m_server.Url("/open.xml"))});
    f.secrets->failWith = Cp("无法使用桌面的密钥环：密钥环拒绝了访问（可能已锁定）。");
    f.Create();
    const int lockedHits = m_server.Hits("/locked.xml");
    QVERIFY(f.Update(cmd::kUpdateAll));
    QCOMPARE(f.Label(1), QStringLiteral("开(4/4)"));
    QCOMPARE(f.Label(0), QStringLiteral("锁(1/1)"));
    QCOMPARE(m_server.Hits("/locked.xml"), lockedHits);
  }

  // A feed behind a password that moves to another host: the new host is told nothing, and the
  // channel there keeps no user (its password was given for the old one).
  void aMoveToAnotherHostKeepsNoCredentials() {
    Fixture f;
    const std::string elsewhere =
        "http://localhost:" + std::to_string(m_server.Port()) + "/public-frame.xml";
    m_server.Serve("/private-frame.xml", [elsewhere](const std::string& headers) {
      if (headers.find("Authorization: Basic YWxpY2U6czNjcmV0\r\n") == std::string::npos)
        return Answer(401, "", {{"WWW-Authenticate", "Basic realm=\"feeds\""}});
      return Answer(301, "", {{"Location", elsewhere}});
    });
    m_server.Serve("/public-frame.xml", Answer(200, FeedXml("公", 3)));
    ChannelEntry behind = Entry("私", m_server.Url("/private-frame.xml"));
    behind.strUser = "alice";
    f.secrets->kept[FeedPasswordKey(behind.strLink, "alice")] = "s3cret";
    f.WriteTree({behind});
    f.Create();
    QVERIFY(f.Update(cmd::kUpdateAll));
    QVERIFY(m_server.Hits("/public-frame.xml") > 0);
    QCOMPARE(m_server.LastRequestHeaders("/public-frame.xml").find("Authorization:"),
             std::string::npos);
    QCOMPARE(f.Tree()->m_entries[0].strLink, elsewhere);
    QCOMPARE(f.Tree()->m_entries[0].strUser, std::string());
    QCOMPARE(Fixture::Saved().entries[0].strUser, std::string());
  }

  // config.xml of an earlier version with a password in an address: out at the first start.
  void credentialsInConfigLeaveItAtStart() {
    Fixture f;
    const std::string bare = m_server.Url("/auth.xml");
    const std::string withPassword =
        "http://alice:s3cret@" + bare.substr(std::string("http://").size());
    f.WriteTree({Entry("旧", withPassword)});
    f.Create();
    QCOMPARE(f.Tree()->m_entries[0].strLink, bare);
    QCOMPARE(f.Tree()->m_entries[0].strUser, std::string("alice"));
    QVERIFY(ReadFileBytes(ChannelTreePath()).find("s3cret") == std::string::npos);
    QVERIFY(FileExists(DataFilePath(bare)));
    QVERIFY(!FileExists(DataFilePath(withPassword)));
    QCOMPARE(f.secrets->kept[FeedPasswordKey(bare, "alice")], std::string("s3cret"));
  }
};

QTEST_MAIN(ServerAnswersFrameTest)
#include "server_answers_frame_test.moc"
