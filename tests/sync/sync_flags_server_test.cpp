// Read flags both ways against a real Tiny Tiny RSS: marks made here reach the server through
// the journal, marks made there come back, the conflict rule, and kills at the moments that
// matter (the server's fault proxy holds a request until the test has done its part).

#include <csignal>
#include <fstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "secrets/file_secret_store.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/item_identity.h"
#include "store/read_flag_save.h"
#include "store/rss_doc.h"
#include "support/temp_dir.h"
#include "sync/sync_account.h"
#include "sync/sync_journal.h"
#include "sync/synced_read_flag_recorder.h"
#include "sync/ttrss_test_server.h"

namespace {

std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

std::string Link(const std::string& feed, int i) {
  return "http://198.51.100.2/" + feed + "/" + std::to_string(i);
}

std::vector<FeedItem> Items(const std::string& feed, int first, int count) {
  std::vector<FeedItem> items;
  for (int i = first; i < first + count; ++i)
    items.push_back({feed + " " + std::to_string(i), Link(feed, i), "", "", ""});
  return items;
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 3000; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    usleep(10000);
  }
  return false;
}

class SyncFlagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ttrss::Available()) GTEST_SKIP() << "needs tests/sync/ttrss_server exec";
    SetAppDirOverride(home_.Path());
    user_ = ttrss::AddUser();
    tag_ = user_.login;
    recorder_.Install();
  }
  void TearDown() override { SetAppDirOverride(""); }

  CliRun Cli(const std::vector<std::string>& args, const std::string& input = std::string()) {
    return RunCli(home_.Path(), config_.Path(), args, input);
  }
  // The account goes through the fault proxy, harmless until a test names a fault.
  void SetAccount() {
    const CliRun run = Cli({"account", "set", ttrss::FaultUrl("user"), user_.login, "--insecure"},
                           user_.password + "\n");
    ASSERT_EQ(run.code, 0) << run.err;
  }
  void Fault(const std::string& mode) {
    WriteFileBytes(ttrss::LogDir() + "mode-" + user_.login, mode);
  }
  CliRun Sync() {
    CliRun run = Cli({"sync"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    return run;
  }
  // A subscribed feed of `count` items, synced once.
  std::string Subscribed(const std::string& name, int count) {
    const std::string url =
        ttrss::PutFeed(name + ".xml", ttrss::RssFeed(name, Items(name, 0, count)));
    phone().Subscribe(url);
    ttrss::Update(user_);
    SetAccount();
    Sync();
    return url;
  }
  Phone& phone() {
    if (!phone_) phone_ = std::make_unique<Phone>(user_);
    return *phone_;
  }
  ChannelEntry Channel(const std::string& url) const {
    for (const ChannelEntry& e : LoadChannelTree(home_.File("config.xml")).entries) {
      if (e.strLink == Cp(url)) return e;
    }
    ADD_FAILURE() << "no channel " << url;
    return ChannelEntry();
  }
  // A mark as the marking commands make it: through the store, whose observer journals it
  // before the data file takes it.
  void MarkHere(const std::string& url, const std::vector<std::string>& links, bool read) {
    recorder_.SetChannels(LoadChannelTree(home_.File("config.xml")).entries);
    std::vector<std::string> stored;
    for (const std::string& link : links)
      stored.push_back(Cp(link));
    ASSERT_EQ(MarkStoredLinks(Channel(url).strLink, stored, read ? 1 : 0), "");
  }
  static int ReadHere(const std::string& url, const std::string& link) {
    CRssDoc doc;
    EXPECT_EQ(doc.ReadDataFile(DataFilePath(Cp(url))), "");
    for (const RssItem& item : doc.m_items) {
      if (item.m_strLink == Cp(link)) return item.m_bRead;
    }
    return -1;
  }
  int ReadThere(const std::string& link) const {
    const std::string unread = ttrss::Sql(
        "select ue.unread from ttrss_user_entries ue join ttrss_entries e on e.id = ue.ref_id "
        "join ttrss_users u on u.id = ue.owner_uid where u.login = '" +
        user_.login + "' and e.link = '" + link + "'");
    return unread == "f" ? 1 : unread == "t" ? 0 : -1;
  }
  int UnreadThere() const {
    return std::atoi(ttrss::Sql("select count(*) from ttrss_user_entries ue join ttrss_users u "
                                "on u.id = ue.owner_uid where u.login = '" +
                                user_.login + "' and ue.unread")
                         .c_str());
  }
  // The tool started in the background; its pid.
  pid_t StartSync() {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
      const int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      execl(GP_CLI_PATH, GP_CLI_PATH, "--home", home_.Path().c_str(), "sync",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  static int Finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  size_t JournalSize() const {
    std::vector<JournalEntry> entries;
    EXPECT_EQ(SyncJournal(SyncJournal::DefaultPath()).Load(entries), "");
    return entries.size();
  }

  TempDir home_;
  TempDir config_;
  TtRssUser user_;
  std::string tag_;
  std::unique_ptr<Phone> phone_;
  SyncedReadFlagRecorder recorder_;
};

TEST_F(SyncFlagsTest, FlagsTravelBothWays) {
  const std::string url = Subscribed("both", 4);
  MarkHere(url, {Link("both", 0)}, true);
  CliRun run = Sync();
  EXPECT_NE(run.out.find("发送本地更改 1 项（1 次请求）"), std::string::npos) << run.out;
  EXPECT_EQ(ReadThere(Link("both", 0)), 1);
  EXPECT_EQ(ReadThere(Link("both", 1)), 0);
  EXPECT_EQ(JournalSize(), 0u);

  // There, as a phone would: one read, and the one read here marked unread again, so the
  // feed's unread count stays what it was.
  phone().SetUnread({phone().ArticleId(Link("both", 2))}, false);
  phone().SetUnread({phone().ArticleId(Link("both", 0))}, true);
  run = Sync();
  EXPECT_NE(run.out.find("按服务器标为已读 1 条，标为未读 1 条"), std::string::npos) << run.out;
  EXPECT_EQ(ReadHere(url, Link("both", 0)), 0);
  EXPECT_EQ(ReadHere(url, Link("both", 2)), 1);
  EXPECT_EQ(ReadHere(url, Link("both", 1)), 0);
  EXPECT_EQ(Channel(url).nUnReadNewsNum, 3);
}

// 全部标记为已读 of 600 items, 500 of them kept here: a handful of requests, and the server
// marks the rest read too.
TEST_F(SyncFlagsTest, MarkingAChannelReadTakesAHandfulOfRequests) {
  const std::string url = Subscribed("many", 600);
  std::vector<std::string> links;
  CRssDoc doc;
  ASSERT_EQ(doc.ReadDataFile(DataFilePath(Cp(url))), "");
  ASSERT_EQ(doc.GetItemCount(), 500);
  for (const RssItem& item : doc.m_items)
    links.push_back(AnsiToUtf8(item.m_strLink));
  MarkHere(url, links, true);
  ASSERT_EQ(RecordSyncedChannelRead(Channel(url)), "");
  const CliRun run = Sync();
  // One updateArticle for the 500, then a look for newer articles and catchupFeed.
  EXPECT_NE(run.out.find("发送本地更改 501 项（3 次请求）"), std::string::npos) << run.out;
  EXPECT_EQ(UnreadThere(), 0);
  CRssDoc after;
  ASSERT_EQ(after.ReadDataFile(DataFilePath(Cp(url))), "");
  EXPECT_EQ(after.GetUnreadCount(), 0);
}

TEST_F(SyncFlagsTest, MarkingAChannelReadLeavesArticlesNotSeenHereUnread) {
  const std::string url = Subscribed("later", 3);
  MarkHere(url, {Link("later", 0), Link("later", 1), Link("later", 2)}, true);
  ASSERT_EQ(RecordSyncedChannelRead(Channel(url)), "");
  ttrss::PutFeed("later.xml", ttrss::RssFeed("later", Items("later", 0, 4)));
  ttrss::Update(user_);
  Sync();
  EXPECT_EQ(ReadThere(Link("later", 2)), 1);
  EXPECT_EQ(ReadThere(Link("later", 3)), 0);
  EXPECT_EQ(ReadHere(url, Link("later", 3)), 0);
  EXPECT_EQ(Channel(url).nUnReadNewsNum, 1);
}

// Both sides changed while apart: what was made here and not yet sent goes first, then the
// server's state is taken.
TEST_F(SyncFlagsTest, ChangesNotYetSentWinThenTheServersStateIsTaken) {
  const std::string url = Subscribed("conflict", 3);
  MarkHere(url, {Link("conflict", 0)}, true);
  phone().SetUnread({phone().ArticleId(Link("conflict", 0))}, true);
  phone().SetUnread({phone().ArticleId(Link("conflict", 1))}, false);
  Sync();
  EXPECT_EQ(ReadThere(Link("conflict", 0)), 1);
  EXPECT_EQ(ReadHere(url, Link("conflict", 0)), 1);
  EXPECT_EQ(ReadHere(url, Link("conflict", 1)), 1);
  EXPECT_EQ(ReadHere(url, Link("conflict", 2)), 0);
}

// A mark made here while the sync runs is kept here and goes next time.
TEST_F(SyncFlagsTest, MarkMadeDuringASyncIsKeptAndSentNextTime) {
  const std::string url = Subscribed("during", 2);
  MarkHere(url, {Link("during", 0)}, true);
  Fault("stall-getcategories-" + tag_);
  const pid_t sync = StartSync();
  ASSERT_TRUE(WaitForFile(ttrss::LogDir() + "stalled-" + tag_));
  MarkHere(url, {Link("during", 0)}, false);
  WriteFileBytes(ttrss::LogDir() + "release-" + tag_, "");
  EXPECT_EQ(Finish(sync), 0);
  EXPECT_EQ(ReadThere(Link("during", 0)), 1);  // sent before the stall
  EXPECT_EQ(ReadHere(url, Link("during", 0)), 0);
  Fault("none");
  Sync();
  EXPECT_EQ(ReadThere(Link("during", 0)), 0);
  EXPECT_EQ(ReadHere(url, Link("during", 0)), 0);
}

// Killed after the server took the mark: it is not sent again, over a change made there since.
TEST_F(SyncFlagsTest, KillAfterTheServerTookAMarkSendsItNoMore) {
  const std::string url = Subscribed("taken", 2);
  MarkHere(url, {Link("taken", 0)}, true);
  Fault("stall-getcategories-" + tag_);
  const pid_t sync = StartSync();
  ASSERT_TRUE(WaitForFile(ttrss::LogDir() + "stalled-" + tag_));
  kill(sync, SIGKILL);
  Finish(sync);
  EXPECT_EQ(ReadThere(Link("taken", 0)), 1);
  EXPECT_EQ(JournalSize(), 0u);
  phone().SetUnread({phone().ArticleId(Link("taken", 0))}, true);
  Fault("none");
  Sync();
  EXPECT_EQ(ReadThere(Link("taken", 0)), 0);
  EXPECT_EQ(ReadHere(url, Link("taken", 0)), 0);
}

// Killed before the server took the mark: nothing is lost, it goes next time.
TEST_F(SyncFlagsTest, KillBeforeTheServerTookAMarkLosesNothing) {
  const std::string url = Subscribed("pending", 2);
  MarkHere(url, {Link("pending", 1)}, true);
  Fault("stall-updatearticle-" + tag_);
  const pid_t sync = StartSync();
  ASSERT_TRUE(WaitForFile(ttrss::LogDir() + "stalled-" + tag_));
  kill(sync, SIGKILL);
  Finish(sync);
  EXPECT_EQ(ReadThere(Link("pending", 1)), 0);
  EXPECT_EQ(JournalSize(), 1u);
  Fault("none");
  Sync();
  EXPECT_EQ(ReadThere(Link("pending", 1)), 1);
  EXPECT_EQ(ReadHere(url, Link("pending", 1)), 1);
  EXPECT_EQ(JournalSize(), 0u);
}

TEST_F(SyncFlagsTest, UnreachableServerFailsClearlyAndKeepsTheMarks) {
  const std::string url = Subscribed("offline", 2);
  MarkHere(url, {Link("offline", 0)}, true);
  // The account moved to a documentation address without a server (its password with it, as
  // `account set` would keep it): nothing answers there.
  const std::string config = ReadFileBytes(config_.File("Morv/Gleanpost.conf"));
  std::string moved = config;
  moved.replace(moved.find("198.51.100.1"), 12, "198.51.100.9");
  WriteFileBytes(config_.File("Morv/Gleanpost.conf"), moved);
  SyncAccount away;
  away.serverUrl = "http://198.51.100.9/fault/user/";
  away.user = user_.login;
  ASSERT_EQ(FileSecretStore(home_.File("secrets")).Write(PasswordKey(away), user_.password), "");
  const std::string before = ReadFileBytes(home_.File("config.xml"));
  const CliRun run = Cli({"sync"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("同步账户\"198.51.100.9\"失败：无法连接服务器"), std::string::npos)
      << run.err;
  EXPECT_EQ(JournalSize(), 1u);
  EXPECT_EQ(ReadFileBytes(home_.File("config.xml")), before);
  WriteFileBytes(config_.File("Morv/Gleanpost.conf"), config);
  Sync();
  EXPECT_EQ(ReadThere(Link("offline", 0)), 1);
}

// Two articles of one link (a feed whose entries all link to its front page) are two items
// here, each with its own flag both ways: an item is named by the server's guid, not its link.
TEST_F(SyncFlagsTest, ItemsSharingALinkKeepTheirOwnFlagsBothWays) {
  const std::string front = "http://198.51.100.2/front/";
  const std::string url = ttrss::PutFeed("front.xml",
                                         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss "
                                         "version=\"2.0\"><channel><title>首页</title>"
                                         "<link>http://198.51.100.2/</link>"
                                         "<item><title>早报</title><link>" +
                                             front +
                                             "</link><guid>front-1</guid></item>"
                                             "<item><title>晚报</title><link>" +
                                             front +
                                             "</link><guid>front-2</guid></item>"
                                             "</channel></rss>\n");
  phone().Subscribe(url);
  ttrss::Update(user_);
  SetAccount();
  Sync();
  CRssDoc doc;
  ASSERT_EQ(doc.ReadDataFile(DataFilePath(Cp(url))), "");
  ASSERT_EQ(doc.GetItemCount(), 2);
  std::string evening;
  for (const RssItem& item : doc.m_items)
    if (item.m_strTitle == Cp("晚报")) evening = ItemKey(item);
  ASSERT_FALSE(evening.empty());
  recorder_.SetChannels(LoadChannelTree(home_.File("config.xml")).entries);
  ASSERT_EQ(MarkStoredItems(Cp(url), {evening}, 1), "");
  Sync();
  const auto readThere = [&](const std::string& title) {
    return ttrss::Sql(
        "select ue.unread from ttrss_user_entries ue join ttrss_entries e on "
        "e.id = ue.ref_id join ttrss_users u on u.id = ue.owner_uid where "
        "u.login = '" +
        user_.login + "' and e.title = '" + title + "'");
  };
  EXPECT_EQ(readThere("晚报"), "f");
  EXPECT_EQ(readThere("早报"), "t");
  const auto flagHere = [&](const std::string& title) {
    CRssDoc stored;
    EXPECT_EQ(stored.ReadDataFile(DataFilePath(Cp(url))), "");
    for (const RssItem& item : stored.m_items)
      if (item.m_strTitle == Cp(title)) return item.m_bRead;
    return -1;
  };
  EXPECT_EQ(flagHere("晚报"), 1);
  EXPECT_EQ(flagHere("早报"), 0);

  // There: the morning one read too; it comes back alone.
  const std::string morning = ttrss::Sql(
      "select e.id from ttrss_entries e join ttrss_user_entries ue on ue.ref_id = "
      "e.id join ttrss_users u on u.id = ue.owner_uid where u.login = '" +
      user_.login + "' and e.title = '早报'");
  phone().SetUnread({std::atoll(morning.c_str())}, false);
  Sync();
  EXPECT_EQ(flagHere("早报"), 1);
  EXPECT_EQ(flagHere("晚报"), 1);
}

}  // namespace
