// Bad answers from a real Tiny Tiny RSS and the proxies in front of it (fault_proxy.php): each
// is a clear message, and every file the tool keeps stays as it was. And the passwords: never
// in any file the tool writes, with the desktop's keyring and without one.

#include <sys/stat.h>

#include <map>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "support/secret_service_session.h"
#include "support/temp_dir.h"
#include "sync/ttrss_test_server.h"

namespace {

std::map<std::string, std::string> Files(const std::string& dir) { return FilesUnder(dir); }

// Each test gets its own home and config folders and its own server user. The proxy's mode file is
// named after the login, so a fault set for one user is kept apart from those of other users.
class SyncFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so no user is added and the test body does not run; TearDown
    // still does.
    if (!ttrss::Available()) GTEST_SKIP() << "needs tests/sync/ttrss_server exec";
    SetAppDirOverride(home_.Path());
    user_ = ttrss::AddUser();
  }
  void TearDown() override { SetAppDirOverride(""); }
  CliRun Cli(const std::vector<std::string>& args, const std::string& input = std::string()) {
    return RunCli(home_.Path(), config_.Path(), args, input);
  }
  // The mode stays in force until the next call overwrites the file, so a test that needs an
  // undisturbed server again has to write another mode.
  void Fault(const std::string& mode) {
    WriteFileBytes(ttrss::LogDir() + "mode-" + user_.login, mode);
  }
  // An account through the fault proxy, synced once with the server as it is.
  void SyncedAccount(const std::vector<std::string>& extra = {}, const std::string& input = "") {
    // The feed is subscribed and fetched on the server before the account is set, so the first
    // sync has two articles to bring.
    Phone(user_).Subscribe(ttrss::PutFeed(
        "faults.xml",
        ttrss::RssFeed("故障", {{"一", "http://198.51.100.2/faults/1", "", "", ""},
                                {"二", "http://198.51.100.2/faults/2", "", "", ""}})));
    ttrss::Update(user_);
    std::vector<std::string> args = {"account", "set", ttrss::FaultUrl("user"), user_.login,
                                     "--insecure"};
    args.insert(args.end(), extra.begin(), extra.end());
    // Without `input` one line is fed, the user's password. A caller that adds --http-user passes
    // both lines itself, the account's password first and the HTTP one second.
    ASSERT_EQ(Cli(args, input.empty() ? user_.password + "\n" : input).code, 0);
    const CliRun run = Cli({"sync"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
  }
  void ExpectPasswordNowhere(const std::string& password, const std::string& dir) {
    for (const auto& [path, bytes] : Files(dir))
      EXPECT_EQ(bytes.find(password), std::string::npos) << dir << path;
  }

  TempDir home_;
  TempDir config_;
  TtRssUser user_;
};

TEST_F(SyncFaultsTest, EveryBadAnswerIsAClearMessageAndChangesNothing) {
  SyncedAccount();
  // A subquery that finds the user's id. It takes the place of OWNER in the table's statements,
  // which are fixed literals and cannot hold the login.
  const std::string owner = "(select id from ttrss_users where login = '" + user_.login + "')";
  struct Case {
    const char* mode;  // of the proxy
    const char* sql;   // or a change on the server, undone after
    const char* undo;
    std::vector<std::string> options;
    const char* says;
    bool newArticle = false;  // the fault is in the articles: there must be one to take
  };
  // Rows with mode "none" break something on the server by SQL; the others let the proxy spoil the
  // answer. The first row needs no undo because the loop puts the password hash back after every
  // case.
  const Case cases[] = {
      {"none",
       "update ttrss_users set pwd_hash = 'MODE2:0' where id = OWNER",
       nullptr,
       {},
       "用户名或密码错误"},
      {"none",
       "update ttrss_user_prefs set value = 'false' where pref_name = 'ENABLE_API_ACCESS' and "
       "owner_uid = OWNER",
       "update ttrss_user_prefs set value = 'true' where pref_name = 'ENABLE_API_ACCESS' and "
       "owner_uid = OWNER",
       {},
       "没有开启API访问"},
      {"html", nullptr, nullptr, {}, "不是Tiny Tiny RSS的应答"},
      {"notfound", nullptr, nullptr, {}, "404"},
      {"moved", nullptr, nullptr, {}, "改用另一个地址：https://198.51.100.1/tt-rss/api/"},
      {"basic-auth", nullptr, nullptr, {}, "要求HTTP认证"},
      {"truncated", nullptr, nullptr, {}, "不完整"},
      {"huge", nullptr, nullptr, {"--max-download-mb", "1"}, "过大"},
      {"text-ids", nullptr, nullptr, {}, "不是数字", true},
      {"unknown-feed", nullptr, nullptr, {}, "未知的频道（编号99999）", true},
      {"expire-always", nullptr, nullptr, {}, "会话已失效"},
  };
  // Read before the loop, because the first case overwrites it.
  const std::string hash = ttrss::Sql("select pwd_hash from ttrss_users where id = " + owner);
  // Starts at the two articles SyncedAccount published. Each case with newArticle publishes one
  // more than the last count: items 1 to 3 the first time, 1 to 4 the second, so there is an
  // article the tool has not stored.
  int articles = 2;
  for (const Case& c : cases) {
    if (c.newArticle) {
      std::vector<FeedItem> items;
      for (int i = 1; i <= articles + 1; ++i)
        items.push_back({"条 " + std::to_string(i),
                         "http://198.51.100.2/faults/" + std::to_string(i), "", "", ""});
      ++articles;
      ttrss::PutFeed("faults.xml", ttrss::RssFeed("故障", items));
      ttrss::Update(user_);
    }
    // Both snapshots come after the feed update and before the fault, so a difference afterwards
    // can only come from the failed sync. They are compared whole, names and contents.
    const auto before = Files(home_.Path());
    const auto profileBefore = Files(config_.Path());
    Fault(c.mode);
    // Takes the statement by value, since the replacement alters it. Just the first OWNER is
    // replaced, and a statement without one would make replace throw, so each statement in the
    // table must hold it exactly once.
    auto sql = [&owner](std::string statement) {
      statement.replace(statement.find("OWNER"), 5, owner);
      ttrss::Sql(statement);
    };
    if (c.sql) sql(c.sql);
    std::vector<std::string> args = c.options;
    // The options go in front of the command, as in "--max-download-mb 1 sync".
    args.push_back("sync");
    const CliRun run = Cli(args);
    EXPECT_EQ(run.code, 1) << c.mode;
    EXPECT_NE(run.err.find("同步账户\"198.51.100.1\"失败："), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.mode << ": " << run.err;
    EXPECT_EQ(Files(home_.Path()), before) << c.mode;
    EXPECT_EQ(Files(config_.Path()), profileBefore) << c.mode;
    if (c.undo) sql(c.undo);
    // Runs after each case, changed hash or not, so the next one starts with a password that
    // works.
    ttrss::Sql("update ttrss_users set pwd_hash = '" + hash + "' where id = " + owner);
  }
  // A session that expires once is logged in again, and the sync goes on.
  Fault("expire-once");
  const CliRun run = Cli({"sync"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("同步完成"), std::string::npos);
}

TEST_F(SyncFaultsTest, HttpAuthenticationInFrontOfTheServer) {
  // Set before the account exists, so the sync inside SyncedAccount already proves that the right
  // HTTP password gets through.
  Fault("basic-auth");
  SyncedAccount({"--http-user", "gate"}, user_.password + "\ngate-pw\n");
  // Setting the account again with a wrong HTTP password still exits with 0; the failure shows up
  // in the sync that follows.
  ASSERT_EQ(Cli({"account", "set", ttrss::FaultUrl("user"), user_.login, "--insecure",
                 "--http-user", "gate"},
                user_.password + "\nwrong\n")
                .code,
            0);
  const CliRun run = Cli({"sync"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("HTTP认证失败"), std::string::npos) << run.err;
}

// With the desktop's keyring the passwords are in no file at all; without one, only in the
// state folder's "secrets", which only its owner can read.
TEST_F(SyncFaultsTest, PasswordsAreNeverWrittenInTheClear) {
  for (const bool keyring : {true, false}) {
    // Each pass has folders and a user of its own instead of the fixture's, so nothing stored in
    // the keyring pass is there for the one without.
    TempDir home;
    TempDir config;
    const auto session =
        keyring ? std::make_unique<SecretServiceSession>(SecretServiceSession::kUnlocked) : nullptr;
    if (session && !session->Ok()) GTEST_SKIP() << "gnome-keyring is needed";
    // Without this variable the tool is not pointed at a session bus, and the checks below expect
    // the "secrets" file instead.
    if (!keyring) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const TtRssUser user = ttrss::AddUser();
    Phone(user).Subscribe(ttrss::PutFeed(
        "secret.xml", ttrss::RssFeed("密", {{"一", "http://198.51.100.2/secret/1", "", "", ""}})));
    ttrss::Update(user);
    // Written directly because Fault() names the fixture's user, not this one. Basic
    // authentication makes the tool use both passwords.
    WriteFileBytes(ttrss::LogDir() + "mode-" + user.login, "basic-auth");
    std::string said;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"account", "set", ttrss::FaultUrl("user"), user.login,
                                   "--insecure", "--http-user", "gate"},
          {"sync"},
          {"account", "show"},
          {"sync"}}) {
      const CliRun run = RunCli(home.Path(), config.Path(), args, user.password + "\ngate-pw\n");
      EXPECT_EQ(run.code, 0) << run.out << run.err;
      // Output and errors of all four commands are gathered, so the passwords are also looked for
      // in what the tool prints.
      said += run.out + run.err;
    }
    EXPECT_NE(said.find(keyring ? "密钥环" : "只有您本人可以读取"), std::string::npos) << said;
    for (const std::string& password : {user.password, std::string("gate-pw")}) {
      EXPECT_EQ(said.find(password), std::string::npos);
      ExpectPasswordNowhere(password, config.Path());
      if (session) ExpectPasswordNowhere(password, session->KeyringHome());
      // Listed afresh for each password, because the pass without a keyring erases an entry from
      // the map below.
      std::map<std::string, std::string> files = Files(home.Path());
      if (!keyring) {
        ASSERT_TRUE(files.count("secrets"));
        struct stat st;
        ASSERT_EQ(stat(home.File("secrets").c_str(), &st), 0);
        // The mask drops the file type bits; what remains must be exactly read and write for the
        // owner.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Only here is the file exempt from the search. With a keyring, a "secrets" file holding a
        // password would fail the test.
        files.erase("secrets");
      }
      for (const auto& [path, bytes] : files)
        EXPECT_EQ(bytes.find(password), std::string::npos) << path;
    }
  }
}

}  // namespace
