// The window's sync against a real Tiny Tiny RSS (tests/sync/ttrss_server): a main frame of its
// own, offscreen, whose account is set as 同步账户's 确定 sets it; the server's tree appearing in
// the window, flags set in the window reaching the server and flags set there coming back with
// 全部更新, channels subscribed and deleted here, the server's renames, moves and lost feeds, a
// failing server told once with every file as it was, and the password in no file but the
// 0600 one of a machine without a secret service.

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include "chrome/message_box.h"
#include "dialogs/new_ch_page1.h"
#include "dialogs/new_ch_page2.h"
#include "dialogs/new_ch_sheet.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_profile.h"
#include "platform/qt_text.h"
#include "platform/state_folder_profile.h"
#include "secrets/file_secret_store.h"
#include "shell/feed_password_book.h"
#include "shell/main_frame.h"
#include "store/app_settings.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"
#include "sync/sync_account.h"
#include "sync/ttrss_test_server.h"
#include "views/browser_view.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

namespace {

std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

// Says yes to every question (a deletion) and keeps what it was told.
class AgreeingMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString& text, Icon, Buttons buttons, Answer) override {
    texts << text;
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
  }
  QStringList texts;
};

class NoBrowser : public BrowserView {
 public:
  void NavigateUrl(const QString&) override {}
  void ActivateWindow() override {}
};

std::string Link(const std::string& feed, int i) {
  return "http://198.51.100.2/" + feed + "/" + std::to_string(i);
}

std::vector<FeedItem> Items(const std::string& feed, int count) {
  std::vector<FeedItem> items;
  for (int i = 0; i < count; ++i)
    items.push_back({feed + " " + std::to_string(i), Link(feed, i), "", "",
                     "Tue, 22 Dec 2026 1" + std::to_string(i) + ":00:00 GMT"});
  return items;
}

std::string MakeRuntimeDir(const TempDir& dir) {
  const std::string path = dir.Path() + "run";
  mkdir(path.c_str(), 0700);
  return path;
}

class SyncFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ttrss::Available()) GTEST_SKIP() << "needs tests/sync/ttrss_server exec";
    user_ = ttrss::AddUser();
    shared_.WriteProfileInt("Config", "UpdateAll", 0);  // the tests start every update
  }
  void TearDown() override {
    if (frame_) frame_->SaveAndClose();
    frame_.reset();
  }

  void Create() {
    frame_ = std::make_unique<CMainFrame>(settings_, profile_, messages_);
    frame_->Passwords().SetStoreFactory(
        [] { return std::make_unique<FileSecretStore>(FileSecretStore::DefaultPath()); });
    frame_->LoadFrameState();
    ASSERT_TRUE(frame_->Create());
    frame_->SetBrowsers(&browser_, &browser_);
    frame_->show();
    QApplication::setActiveWindow(frame_.get());
  }
  // Delivers events until `done` holds (a minute at most, for a busy machine).
  static bool WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < end) {
      QEventLoop loop;
      QTimer::singleShot(10, &loop, &QEventLoop::quit);
      loop.exec();
    }
    return done();
  }
  bool Idle() { return !frame_->Updates().AnyBusy() && frame_->Updates().m_bUpdating == 0; }
  void WaitIdle() {
    ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  }
  void SetAccount(const std::string& password) {
    SyncAccount account;
    account.serverUrl = ttrss::Url();
    account.user = user_.login;
    account.allowInsecure = true;
    ASSERT_TRUE(frame_->ChangeSyncAccount(account, SyncSecrets{password, ""}))
        << messages_.texts.join("\n").toStdString();
    WaitIdle();
  }
  void UpdateAll() {
    frame_->Action(cmd::kUpdateAll)->trigger();
    WaitIdle();
  }

  CTreeViewEx* Tree() { return frame_->GetTreeView(); }
  CGleanpostView* List() { return frame_->GetListView(); }
  // The record of the live channel of `url`, or -1.
  int Record(const std::string& url) {
    for (size_t i = 0; i < Tree()->m_entries.size(); ++i) {
      const ChannelEntry& e = Tree()->m_entries[i];
      if (e.bDeleted == 0 && e.strLink == Cp(url)) return static_cast<int>(i);
    }
    return -1;
  }
  QString Label(const std::string& url) { return Tree()->NodeOf(Record(url))->text(0); }
  QString GroupOf(const std::string& url) { return Tree()->NodeOf(Record(url))->parent()->text(0); }
  QString Status() { return frame_->findChild<QLabel*>(QStringLiteral("statusText"))->text(); }
  // The list's row showing the item of `link`, with the channel of `url` selected.
  int RowOfLink(const std::string& link) {
    for (int row = 0; row < List()->RowCount(); ++row) {
      const int position = static_cast<int>(List()->RowData(row) & 0xFFFF);
      if (frame_->m_curDoc.GetItem(position).m_strLink == Cp(link)) return row;
    }
    return -1;
  }
  void ShowChannel(const std::string& url) {
    Tree()->setCurrentItem(Tree()->NodeOf(Record(url)));
    ASSERT_TRUE(WaitUntil([&] { return List()->RowCount() > 0; }));
  }
  // 1 read, 0 unread, -1 no such article, as the server has it.
  int ReadThere(const std::string& link) {
    const std::string unread = ttrss::Sql(
        "select ue.unread from ttrss_user_entries ue join ttrss_entries e on e.id = ue.ref_id "
        "join ttrss_users u on u.id = ue.owner_uid where u.login = '" +
        user_.login + "' and e.link = '" + link + "'");
    return unread == "f" ? 1 : unread == "t" ? 0 : -1;
  }
  std::string FeedIdThere(const std::string& url) {
    return ttrss::Sql(
        "select f.id from ttrss_feeds f join ttrss_users u on u.id = f.owner_uid where "
        "u.login = '" +
        user_.login + "' and f.feed_url = '" + url + "'");
  }
  // Every file of the state folder and of the profile, by path.
  std::map<std::string, std::string> AllFiles() {
    std::map<std::string, std::string> files = FilesUnder(home_.Path());
    for (auto& [path, bytes] : FilesUnder(config_.Path()))
      files["profile:" + path] = bytes;
    return files;
  }

  TempDir home_;
  TempDir config_;
  EnvGuard homeEnv_{"GLEANPOST_HOME", home_.Path()};
  EnvGuard runtime_{"XDG_RUNTIME_DIR", MakeRuntimeDir(home_)};
  QtProfile shared_{config_.File("Gleanpost.conf")};
  StateFolderProfile profile_{shared_, GetAppDir()};
  AppSettings settings_;
  AgreeingMessageBox messages_;
  NoBrowser browser_;
  std::unique_ptr<CMainFrame> frame_;
  TtRssUser user_;
};

// The account set: the server's tree appears in the window; items read, marked unread and a
// channel marked read here reach the server with 全部更新; reads and unreads made there (a
// phone's) come back with the next one.
TEST_F(SyncFrameTest, TheServersTreeAppearsAndFlagsTravelBothWays) {
  const int tech = ttrss::AddCategory(user_, "科技");
  Phone phone(user_);
  const std::string url = ttrss::PutFeed("w.xml", ttrss::RssFeed("窗口", Items("w", 4)));
  phone.Subscribe(url, tech);
  ttrss::Update(user_);
  Create();
  SetAccount(user_.password);
  ASSERT_GE(Record(url), 0) << Status().toStdString();
  EXPECT_EQ(Label(url).toStdString(), "窗口(4/4)");
  EXPECT_EQ(GroupOf(url).toStdString(), "科技");
  QTreeWidgetItem* category = Tree()->NodeOf(Record(url))->parent();
  EXPECT_EQ(category->parent()->text(0).toStdString(), "同步：198.51.100.1");
  // The groups the server brought are open, their channels in sight, under an open folder.
  for (const QTreeWidgetItem* group : {category, category->parent()}) {
    EXPECT_TRUE(group->isExpanded()) << group->text(0).toStdString();
    EXPECT_EQ(CTreeViewEx::NodeImage(group), CTreeViewEx::kImageOpenGroup)
        << group->text(0).toStdString();
  }
  EXPECT_GT(LoadChannelTree(ChannelTreePath()).entries.at(0).nSyncFeedId, 0);

  ShowChannel(url);
  List()->SelectRow(RowOfLink(Link("w", 0)));  // opened: read
  List()->SelectRow(RowOfLink(Link("w", 1)));
  List()->DeselectAll();
  List()->SelectRow(RowOfLink(Link("w", 1)), false);
  frame_->MarkSelectedRows(0);  // and back to unread from the list's menu
  EXPECT_EQ(Label(url).toStdString(), "窗口(3/4)");
  UpdateAll();
  EXPECT_EQ(ReadThere(Link("w", 0)), 1);
  EXPECT_EQ(ReadThere(Link("w", 1)), 0);
  EXPECT_EQ(ReadThere(Link("w", 2)), 0);

  // A phone reads one and marks the one read here unread again.
  phone.SetUnread({phone.ArticleId(Link("w", 0))}, true);
  phone.SetUnread({phone.ArticleId(Link("w", 2))}, false);
  UpdateAll();
  EXPECT_EQ(List()->RowImage(RowOfLink(Link("w", 0))), 1);  // unread again
  EXPECT_EQ(List()->RowImage(RowOfLink(Link("w", 2))), 0);
  EXPECT_EQ(Label(url).toStdString(), "窗口(3/4)");

  // 全部标记为已读 of the channel: every article there too.
  bool marked = false;
  QObject::connect(frame_.get(), &CMainFrame::markingFinished, [&] { marked = true; });
  frame_->MarkChannelsRead({Record(url)});
  ASSERT_TRUE(WaitUntil([&] { return marked; }));
  UpdateAll();
  EXPECT_EQ(ttrss::Sql("select count(*) from ttrss_user_entries where unread and feed_id = " +
                       FeedIdThere(url)),
            "0");
  EXPECT_EQ(Label(url).toStdString(), "窗口(0/4)");
}

// A feed subscribed here into the account's group (an OPML import into it) is subscribed there
// and becomes the server's feed; one deleted here is unsubscribed there; a rename, a move and a
// lost feed there are followed here, the lost one kept with its items and marked.
TEST_F(SyncFrameTest, TheTreeChangesHereAndThereMeet) {
  const int tech = ttrss::AddCategory(user_, "科技");
  const int news = ttrss::AddCategory(user_, "新闻");
  Phone phone(user_);
  const std::string kept = ttrss::PutFeed("kept.xml", ttrss::RssFeed("留", Items("kept", 2)));
  const std::string dropped = ttrss::PutFeed("drop.xml", ttrss::RssFeed("删", Items("drop", 2)));
  const std::string lost = ttrss::PutFeed("lost.xml", ttrss::RssFeed("丢", Items("lost", 2)));
  const int keptId = phone.Subscribe(kept, tech);
  phone.Subscribe(dropped, tech);
  const int lostId = phone.Subscribe(lost, 0);
  ttrss::Update(user_);
  Create();
  SetAccount(user_.password);
  ASSERT_GE(Record(dropped), 0) << Status().toStdString();

  const std::string added = ttrss::PutFeed("added.xml", ttrss::RssFeed("新", Items("added", 3)));
  const std::string opml = home_.File("in.opml");
  WriteFileBytes(opml,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><opml version=\"2.0\"><body>"
                 "<outline text=\"同步：198.51.100.1\"><outline text=\"新闻\">"
                 "<outline text=\"新\" xmlUrl=\"" +
                     added + "\"/></outline></outline></body></opml>");
  frame_->ImportOpmlFrom(opml);  // the sync it starts subscribes there
  WaitIdle();
  ASSERT_FALSE(FeedIdThere(added).empty());
  EXPECT_EQ(ttrss::Sql("select cat_id from ttrss_feeds where id = " + FeedIdThere(added)),
            std::to_string(news));
  EXPECT_EQ(Tree()->m_entries.at(static_cast<size_t>(Record(added))).nSyncFeedId,
            std::atoi(FeedIdThere(added).c_str()));

  Tree()->setCurrentItem(Tree()->NodeOf(Record(dropped)));
  ASSERT_TRUE(WaitUntil([this] {
    frame_->activateWindow();
    QApplication::setActiveWindow(frame_.get());
    return frame_->isActiveWindow();
  }));
  Tree()->setFocus();  // 删除 follows the keyboard focus
  ASSERT_TRUE(WaitUntil([this] { return Tree()->hasFocus(); }));
  frame_->Action(cmd::kDelete)->trigger();
  EXPECT_TRUE(messages_.texts.join("").contains(QStringLiteral("也将在服务器上退订")));
  ASSERT_LT(Record(dropped), 0);

  ttrss::Sql("update ttrss_feeds set title = '留下来', cat_id = " + std::to_string(news) +
             " where id = " + std::to_string(keptId));
  phone.Call({{"op", "unsubscribeFeed"}, {"feed_id", lostId}});
  ttrss::Update(user_);
  UpdateAll();
  EXPECT_TRUE(FeedIdThere(dropped).empty());
  EXPECT_EQ(Label(kept).toStdString(), "留下来(2/2)");
  EXPECT_EQ(GroupOf(kept).toStdString(), "新闻");
  EXPECT_EQ(Label(lost).toStdString(), "丢(2/2)（已失效）");  // one mark for every gone channel
  EXPECT_TRUE(Tree()->IsGoneChannel(Tree()->NodeOf(Record(lost))));
  CRssDoc doc;
  EXPECT_EQ(doc.ReadDataFile(DataFilePath(Cp(added))), "");
  EXPECT_EQ(doc.GetItemCount(), 3);  // no item twice
  const ChannelTree saved = LoadChannelTree(ChannelTreePath());
  int channels = 0;
  for (const ChannelEntry& e : saved.entries)
    channels += e.bDeleted == 0 ? 1 : 0;
  EXPECT_EQ(channels, 3);  // kept, lost, added: the one deleted here did not come back
}

// A channel behind HTTP authentication added with the wizard into the account's group is
// subscribed there with its login, whose password the secret store keeps: tt-rss's fetcher
// reads the feed, and its articles come with the next 全部更新.
TEST_F(SyncFrameTest, AChannelBehindALoginGoesToTheServerWithIt) {
  Phone(user_).Subscribe(ttrss::PutFeed("open.xml", ttrss::RssFeed("公开", Items("open", 1))));
  ttrss::Update(user_);
  Create();
  SetAccount(user_.password);
  const std::string url = ttrss::PutProtectedFeed(
      "locked", ttrss::RssFeed("加锁", Items("locked", 3)), "读者", "门 key");

  CNewChSheet sheet(frame_.get(), 0, messages_, settings_, Tree()->m_entries, {});
  sheet.m_page1->m_strAddress = Cp(url);
  sheet.m_page1->m_doc.m_strUrl = Cp(url);
  sheet.m_page1->m_strUser = Cp("读者");
  sheet.m_page1->m_strPassword = "门 key";
  sheet.m_page2->m_strName = Cp("加锁");
  sheet.m_page2->m_nMaxItems = 100;
  sheet.m_page2->m_nInterval = 60;
  sheet.m_page2->m_strGroup = Cp("同步：198.51.100.1");
  ASSERT_EQ(frame_->StoreNewChannel(sheet), 1);
  WaitIdle();  // the sync it starts subscribes there
  ASSERT_FALSE(FeedIdThere(url).empty()) << Status().toStdString();
  EXPECT_EQ(ttrss::Sql("select auth_login from ttrss_feeds where id = " + FeedIdThere(url)),
            "读者");

  ttrss::Update(user_);
  UpdateAll();
  ShowChannel(url);
  EXPECT_EQ(List()->RowCount(), 3);
}

// A server that fails is told once in the status bar, and every file of the state folder and
// of the profile stays as it was; the password is in no file but the state folder's 0600 one.
TEST_F(SyncFrameTest, AFailingServerChangesNothingAndThePasswordIsNowhereInTheClear) {
  const std::string url = ttrss::PutFeed("f.xml", ttrss::RssFeed("失败", Items("f", 2)));
  Phone(user_).Subscribe(url);
  ttrss::Update(user_);
  Create();
  SetAccount(user_.password);
  ShowChannel(url);
  const std::map<std::string, std::string> before = AllFiles();

  ttrss::Sql("update ttrss_users set pwd_hash = 'no' where login = '" + user_.login + "'");
  UpdateAll();
  EXPECT_EQ(Status().toStdString(), "同步账户\"198.51.100.1\"失败：用户名或密码错误。");
  std::map<std::string, std::string> after = AllFiles();
  EXPECT_EQ(before, after);

  for (const auto& [path, bytes] : after) {
    if (path == "secrets") continue;
    EXPECT_EQ(bytes.find(user_.password), std::string::npos) << path;
  }
  ASSERT_TRUE(after.count("secrets"));
  struct stat st;
  ASSERT_EQ(stat(home_.File("secrets").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(messages_.texts.join("").contains(QStringLiteral("只有您本人可以读取")));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
