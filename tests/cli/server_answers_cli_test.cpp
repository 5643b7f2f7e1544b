// gleanpost-cli against feed servers as they answer: failing statuses of fetch and add, the
// addresses people write, web pages that name their feeds, feeds behind a password (whose
// password is searched for in every file and output the tool made), and what the server said
// kept from one run of the tool to the next (Retry-After, the first answer's validators, a move,
// a 410).

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/feed_address.h"
#include "store/http_validators.h"
#include "store/rss_doc.h"
#include "support/cli_runner.h"
#include "support/env_guard.h"
#include "support/fixtures.h"
#include "support/http_test_server.h"
#include "support/secret_service_session.h"
#include "support/temp_dir.h"

namespace {

std::string Feed(const char* title, int items) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>";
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

const char kPassword[] = "s3cret-Pw";  // alice's; "alice:s3cret-Pw" in Basic
const char kBasicAlice[] = "Authorization: Basic YWxpY2U6czNjcmV0LVB3\r\n";

HttpTestServer::RequestGenerator NeedsAlice(std::string body) {
  return [body](const std::string& headers) {
    if (headers.find(kBasicAlice) != std::string::npos) return Answer(200, body);
    return Answer(401, "<html>login</html>", {{"WWW-Authenticate", "Basic realm=\"feeds\""}});
  };
}

// Every file below `dir` (names relative to it), recursively.
void ListFiles(const std::string& dir, const std::string& prefix, std::vector<std::string>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      ListFiles(path, prefix + name + "/", out);
    } else {
      out.push_back(prefix + name);
    }
  }
  closedir(d);
}

class ServerAnswersCliTest : public ::testing::Test {
 protected:
  ServerAnswersCliTest() { server_.Serve("/feed.xml", Answer(200, Feed("测试频道", 3))); }

  // The tool with `stdinText` on its standard input.
  CliRun Cli(const std::vector<std::string>& args, const std::string& stdinText = std::string()) {
    WriteFileBytes(io_.File("in"), stdinText);
    std::string command = ShellQuote(GP_CLI_PATH) + " --home " + ShellQuote(state_.Path());
    for (const std::string& arg : args)
      command += " " + ShellQuote(arg);
    command += " <" + ShellQuote(io_.File("in")) + " >" + ShellQuote(io_.File("out")) + " 2>" +
               ShellQuote(io_.File("err"));
    CliRun run;
    const int status = std::system(command.c_str());
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileBytes(io_.File("out"));
    run.err = ReadFileBytes(io_.File("err"));
    outputs_ += run.out + run.err;
    return run;
  }
  std::string Bare(const std::string& path) const {
    return server_.Url(path).substr(std::string("http://").size());
  }
  static ChannelTree Tree() { return LoadChannelTree(ChannelTreePath()); }

  // Where `needle` appears: in a file's name or its bytes below the state folder and the
  // profile's folder (the `secrets` file of a machine without a secret service excepted, as
  // `allowSecretsFile` says), or in what the tool printed.
  std::vector<std::string> FoundIn(const std::string& needle, bool allowSecretsFile) {
    std::vector<std::string> found;
    for (const TempDir* dir : {&state_, &config_}) {
      std::vector<std::string> files;
      ListFiles(dir->Path(), "", files);
      for (const std::string& file : files) {
        if (allowSecretsFile && dir == &state_ && file == "secrets") continue;
        if (file.find(needle) != std::string::npos ||
            ReadFileBytes(dir->File(file)).find(needle) != std::string::npos)
          found.push_back(file);
      }
    }
    if (outputs_.find(needle) != std::string::npos) found.push_back("(output)");
    return found;
  }

  TempDir state_;
  TempDir config_;
  TempDir io_;
  EnvGuard home_{"GLEANPOST_HOME", state_.Path()};
  EnvGuard xdg_{"XDG_CONFIG_HOME", config_.Path()};
  EnvGuard noProxy_{"no_proxy", "*"};
  HttpTestServer server_;
  std::string outputs_;
};

TEST_F(ServerAnswersCliTest, FetchOfAFailingStatusPrintsNothingAndFails) {
  struct Case {
    int status;
    const char* err;
  } cases[] = {
      {404, "服务器返回 404（找不到该频道）。\n"},
      {410, "服务器返回 410（该频道已永久删除）。\n"},
      {500, "服务器返回 500（服务器内部错误）。\n"},
  };
  for (const Case& c : cases) {
    const std::string path = "/status" + std::to_string(c.status);
    server_.Serve(path, Answer(c.status, Feed("错误页", 1)));
    const CliRun run = Cli({"fetch", server_.Url(path)});
    EXPECT_EQ(run.code, 1) << c.status;
    EXPECT_EQ(run.out, "") << c.status;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  const CliRun ok = Cli({"fetch", server_.Url("/feed.xml")});
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.out, Feed("测试频道", 3));
}

TEST_F(ServerAnswersCliTest, AddTakesAddressesAsPeopleWriteThemAndRefusesOtherSchemes) {
  const std::string host = Bare("");
  struct Case {
    std::string typed;
    std::string path;
  } cases[] = {
      {"HTTP://" + host + "/f1.xml", "/f1.xml"},
      {"feed://" + host + "/f2.xml", "/f2.xml"},
      {"feed:http://" + host + "/f3.xml", "/f3.xml"},
      {"  \thttp://" + host + "/f4.xml \n", "/f4.xml"},
      {host + "/f5.xml", "/f5.xml"},
  };
  size_t count = 0;
  for (const Case& c : cases) {
    server_.Serve(c.path, Answer(200, Feed("写法", 1)));
    const CliRun run = Cli({"add", c.typed});
    ASSERT_EQ(run.code, 0) << c.typed << run.err;
    const ChannelTree tree = Tree();
    ASSERT_EQ(tree.entries.size(), ++count);
    EXPECT_EQ(tree.entries.back().strLink, server_.Url(c.path)) << c.typed;
  }
  // The same address written another way is the same channel.
  EXPECT_EQ(Cli({"add", "FEED://" + host + "/f1.xml"}).code, 1);

  const std::string before = ReadFileBytes(ChannelTreePath());
  for (const char* refused : {"file:///etc/passwd", "ftp://127.0.0.1/feed.xml", "javascript:x"}) {
    const CliRun run = Cli({"add", refused});
    EXPECT_EQ(run.code, 1) << refused;
    EXPECT_EQ(run.err, "只能订阅以 http:// 或 https:// 开头的地址，请重新输入！\n") << refused;
  }
  EXPECT_EQ(ReadFileBytes(ChannelTreePath()), before);
}

TEST_F(ServerAnswersCliTest, AddOfAFailingStatusNamesItAndAddsNothing) {
  server_.Serve("/missing.xml", Answer(404, Feed("不该订阅", 2)));
  server_.Serve("/broken.xml", Answer(500, "<html>oops</html>"));
  for (const auto& [path, err] :
       {std::pair<std::string, std::string>{"/missing.xml", "服务器返回 404（找不到该频道）。\n"},
        {"/broken.xml", "服务器返回 500（服务器内部错误）。\n"}}) {
    const CliRun run = Cli({"add", server_.Url(path)});
    EXPECT_EQ(run.code, 1) << path;
    EXPECT_EQ(run.err, err) << path;
    EXPECT_FALSE(FileExists(DataFilePath(server_.Url(path))));
  }
  EXPECT_TRUE(Tree().entries.empty());
}

TEST_F(ServerAnswersCliTest, AddOfAWebPageSubscribesToTheFeedItNames) {
  const std::string page1 = Fixture("html_one_feed_relative_href.html");
  server_.Serve("/blog/", Answer(200, page1, {{"Content-Type", "text/html; charset=utf-8"}}));
  server_.Serve("/blog/feed/rss.xml", Answer(200, Feed("博客", 2)));
  CliRun run = Cli({"add", Bare("/blog/")});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string feed = server_.Url("/blog/feed/rss.xml?lang=zh&n=20");
  EXPECT_EQ(run.err, "这个地址是网页，订阅其中的频道 " + feed + "\n");
  EXPECT_EQ(Tree().entries.back().strLink, feed);
  EXPECT_EQ(Tree().entries.back().strName, Utf8ToAnsi("博客", true));

  // Three feeds: the first, and the others named.
  std::string page3 = Fixture("html_three_feed_links.html");
  const std::string top = "http://news.example.com/rss/top.xml";
  page3.replace(page3.find(top), top.size(), server_.Url("/rss/top.xml"));
  server_.Serve("/news/", Answer(200, page3));
  server_.Serve("/rss/top.xml", Answer(200, Feed("要闻", 1)));
  run = Cli({"add", server_.Url("/news/")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.rfind("这个网页中有 3 个频道，订阅第一个：" + server_.Url("/rss/top.xml"), 0),
            0u)
      << run.err;
  EXPECT_NE(run.err.find(server_.Url("/atom/tech")), std::string::npos) << run.err;
  EXPECT_EQ(Tree().entries.back().strLink, server_.Url("/rss/top.xml"));

  server_.Serve("/plain/", Answer(200, Fixture("html_no_feed_link.html")));
  run = Cli({"add", server_.Url("/plain/")});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "这是一个网页，其中没有找到频道（RSS 或 Atom）的地址。\n");
  EXPECT_EQ(Tree().entries.size(), 2u);
}

// What add was first told is what the first update asks with.
TEST_F(ServerAnswersCliTest, AddKeepsTheValidatorsSoTheFirstUpdateIsConditional) {
  HttpTestServer::Response feed = Answer(200, Feed("条件", 2));
  feed.etag = "\"first\"";
  feed.lastModified = "Wed, 01 Jan 2025 00:00:00 GMT";
  server_.Serve("/cond.xml", feed);
  ASSERT_EQ(Cli({"add", server_.Url("/cond.xml")}).code, 0);
  HttpValidators kept;
  ASSERT_TRUE(ReadHttpValidators(server_.Url("/cond.xml"), "", kept));
  EXPECT_EQ(kept.etag, "\"first\"");
  const CliRun run = Cli({"update"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(server_.Hits("/cond.xml"), 2);
  EXPECT_EQ(server_.NotModifiedHits("/cond.xml"), 1);
}

TEST_F(ServerAnswersCliTest, ARetryAfterHoldsForTheNextRunOfTheTool) {
  ASSERT_EQ(Cli({"add", server_.Url("/feed.xml")}).code, 0);
  server_.Serve("/feed.xml", Answer(429, "slow down", {{"Retry-After", "600"}}));
  CliRun run = Cli({"update"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("暂停：服务器要求在"), std::string::npos) << run.out;
  EXPECT_EQ(server_.Hits("/feed.xml"), 2);
  run = Cli({"update"});  // another process
  EXPECT_NE(run.out.find("暂停：服务器要求在"), std::string::npos) << run.out;
  EXPECT_EQ(server_.Hits("/feed.xml"), 2);
}

TEST_F(ServerAnswersCliTest, AnUpdateFollowsAPermanentMoveIntoConfigAndMarksA410Gone) {
  ASSERT_EQ(Cli({"add", server_.Url("/feed.xml")}).code, 0);
  server_.Serve("/other.xml", Answer(200, Feed("别的", 1)));
  ASSERT_EQ(Cli({"add", server_.Url("/other.xml")}).code, 0);
  server_.Serve("/feed.xml", Answer(301, "", {{"Location", server_.Url("/moved.xml")}}));
  server_.Serve("/moved.xml", Answer(200, Feed("测试频道", 4)));
  server_.Serve("/other.xml", Answer(410, Feed("已删除", 1)));
  CliRun run = Cli({"update"});
  EXPECT_NE(run.out.find("1133 0 " + server_.Url("/moved.xml") + "\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1134 1 1\n"), std::string::npos) << run.out;
  ChannelTree tree = Tree();
  EXPECT_EQ(tree.entries[0].strLink, server_.Url("/moved.xml"));
  EXPECT_EQ(tree.entries[0].nAllNewsNum, 4);
  EXPECT_EQ(tree.entries[1].nGone, kGoneByServer);
  EXPECT_TRUE(FileExists(DataFilePath(server_.Url("/moved.xml"))));
  EXPECT_FALSE(FileExists(DataFilePath(server_.Url("/feed.xml"))));
  EXPECT_NE(Cli({"list"}).out.find(AnsiToUtf8(ChannelNodeLabel(tree.entries[1]))),
            std::string::npos);

  // Left alone by an update of everything; fetched when asked for by itself.
  const int feedHits = server_.Hits("/feed.xml");
  run = Cli({"update"});
  EXPECT_EQ(server_.Hits("/other.xml"), 2);
  EXPECT_EQ(server_.Hits("/feed.xml"), feedHits);  // the new address is asked
  server_.Serve("/other.xml", Answer(200, Feed("别的", 2)));
  run = Cli({"update", "--channel", "1"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(Tree().entries[1].nGone, kChannelLive);
}

// Right after an import nothing is stored: the first update asks each feed once, all of them
// fetched at once, and stores each.
TEST_F(ServerAnswersCliTest, TheFirstUpdateAfterAnImportAsksEachFeedOnce) {
  constexpr int kFeeds = 10;
  std::string opml = "<opml version='2.0'><body>";
  for (int i = 0; i < kFeeds; ++i) {
    const std::string path = "/f" + std::to_string(i) + ".xml";
    server_.Serve(path, Answer(200, Feed("频道", 3)));
    opml += "<outline text='f" + std::to_string(i) + "' xmlUrl='" + server_.Url(path) + "'/>";
  }
  WriteFileBytes(io_.File("subs.opml"), opml + "</body></opml>");
  ASSERT_EQ(Cli({"import-opml", io_.File("subs.opml")}).code, 0);
  const CliRun run = Cli({"update"});
  EXPECT_EQ(run.code, 0) << run.out;
  for (int i = 0; i < kFeeds; ++i) {
    const std::string path = "/f" + std::to_string(i) + ".xml";
    SCOPED_TRACE(path);
    EXPECT_EQ(server_.Hits(path), 1);
    CRssDoc stored;
    EXPECT_EQ(stored.ReadDataFile(DataFilePath(server_.Url(path))), "");
    EXPECT_EQ(stored.GetItemCount(), 3);
  }
}

class PasswordCliTest : public ServerAnswersCliTest {
 protected:
  // No desktop session: passwords go to the state folder's 0600 file.
  EnvGuard noBus_{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  EnvGuard noDisplay_{"DISPLAY", std::nullopt};
};

TEST_F(PasswordCliTest, APasswordInTheAddressNeverReachesAFileOrAnOutput) {
  server_.Serve("/auth.xml", NeedsAlice(Feed("私密", 2)));
  const std::string withPassword =
      "http://alice:" + std::string(kPassword) + "@" + Bare("/auth.xml");
  CliRun run = Cli({"add", withPassword});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("没有找到桌面的密钥服务"), std::string::npos) << run.err;  // told once
  ChannelTree tree = Tree();
  ASSERT_EQ(tree.entries.size(), 1u);
  EXPECT_EQ(tree.entries[0].strLink, server_.Url("/auth.xml"));
  EXPECT_EQ(tree.entries[0].strUser, "alice");

  server_.Serve("/auth.xml", NeedsAlice(Feed("私密", 3)));
  run = Cli({"update"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("1128 0 1"), std::string::npos) << run.out;
  EXPECT_EQ(Cli({"export-opml", io_.File("export.opml")}).code, 0);
  Cli({"list"});
  EXPECT_EQ(Cli({"export-opml"}).out.find(kPassword), std::string::npos);

  EXPECT_EQ(FoundIn(kPassword, /*allowSecretsFile=*/true), std::vector<std::string>{});
  EXPECT_EQ(ReadFileBytes(io_.File("export.opml")).find(kPassword), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(state_.File("secrets").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(ReadFileBytes(state_.File("secrets")).find(kPassword), std::string::npos);
  // Told once only.
  server_.Serve("/two.xml", NeedsAlice(Feed("第二个", 1)));
  run = Cli({"add", "--user", "alice", server_.Url("/two.xml")}, std::string(kPassword) + "\n");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST_F(PasswordCliTest, A401AsksForTheUserAndThePasswordComesFromStandardInput) {
  server_.Serve("/auth.xml", NeedsAlice(Feed("私密", 2)));
  CliRun run = Cli({"add", server_.Url("/auth.xml")});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "服务器返回 401（需要用户名和密码）。请填写用户名和密码。（用 --user 用户名 "
            "给出用户名，密码从标准输入读取。）\n");
  run = Cli({"add", "--user", "alice", server_.Url("/auth.xml")}, "wrong\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "服务器返回 401（需要用户名和密码）。用户名或密码不对，请重新输入。\n");
  EXPECT_TRUE(Tree().entries.empty());
  EXPECT_EQ(ReadFileBytes(state_.File("secrets")).find("wrong"), std::string::npos);

  run = Cli({"add", "--user", "alice", server_.Url("/auth.xml")}, std::string(kPassword) + "\n");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Tree().entries[0].strUser, "alice");
  EXPECT_EQ(Cli({"update"}).code, 0);
  EXPECT_EQ(FoundIn(kPassword, /*allowSecretsFile=*/true), std::vector<std::string>{});

  // Removed with its channel.
  ASSERT_EQ(Cli({"remove", "0"}).code, 0);
  EXPECT_EQ(ReadFileBytes(state_.File("secrets")).find(kPassword), std::string::npos);
}

// A feed behind a password moved to another host: the new host is told nothing, and the
// channel there keeps no user (its password was given for the old one).
TEST_F(PasswordCliTest, AMoveToAnotherHostKeepsNoCredentials) {
  server_.Serve("/auth.xml", NeedsAlice(Feed("私密", 2)));
  ASSERT_EQ(
      Cli({"add", "--user", "alice", server_.Url("/auth.xml")}, std::string(kPassword) + "\n").code,
      0);
  const std::string elsewhere =
      "http://localhost:" + std::to_string(server_.Port()) + "/public.xml";
  server_.Serve("/auth.xml", [&](const std::string& headers) {
    if (headers.find(kBasicAlice) == std::string::npos)
      return Answer(401, "", {{"WWW-Authenticate", "Basic realm=\"feeds\""}});
    return Answer(301, "", {{"Location", elsewhere}});
  });
  server_.Serve("/public.xml", Answer(200, Feed("私密", 3)));
  const CliRun run = Cli({"update"});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(server_.LastRequestHeaders("/public.xml").find("Authorization:"), std::string::npos);
  const ChannelTree tree = Tree();
  EXPECT_EQ(tree.entries[0].strLink, elsewhere);
  EXPECT_EQ(tree.entries[0].strUser, "");
}

// An address with credentials that an earlier version wrote into config.xml is made bare the
// first time the tool reads it: the password to the secret store, the data file renamed.
TEST_F(PasswordCliTest, CredentialsAlreadyInConfigAreMovedOutAtTheFirstRead) {
  const std::string withPassword =
      "http://alice:" + std::string(kPassword) + "@" + Bare("/auth.xml");
  ChannelTree tree;
  ChannelEntry entry;
  entry.strName = Utf8ToAnsi("旧的", true);
  entry.strLink = withPassword;
  tree.AddChannel(entry, &tree.AddGroup(Utf8ToAnsi("组", true), true));
  EnsureDirectory(GetDataDir());
  ASSERT_TRUE(SaveChannelTree(tree, ChannelTreePath()));
  CRssDoc doc;
  ASSERT_EQ(doc.Load(withPassword, Feed("旧的", 2), 500), "");
  ASSERT_EQ(doc.Save(), "");
  ASSERT_FALSE(FoundIn(kPassword, false).empty());

  const CliRun run = Cli({"list"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(FoundIn(kPassword, /*allowSecretsFile=*/true), std::vector<std::string>{});
  tree = Tree();
  EXPECT_EQ(tree.entries[0].strLink, server_.Url("/auth.xml"));
  EXPECT_EQ(tree.entries[0].strUser, "alice");
  CRssDoc moved;
  ASSERT_EQ(moved.ReadDataFile(DataFilePath(server_.Url("/auth.xml"))), "");
  EXPECT_EQ(moved.GetItemCount(), 2);
  server_.Serve("/auth.xml", NeedsAlice(Feed("旧的", 2)));
  EXPECT_EQ(Cli({"update"}).code, 0);
}

TEST_F(PasswordCliTest, AnImportSkipsOtherSchemesAndMovesPasswordsOut) {
  std::string opml = Fixture("opml_addresses_as_written.opml");
  const std::string at = "http://alice:s3cret@example.com/auth.xml";
  opml.replace(opml.find(at), at.size(),
               "http://alice:" + std::string(kPassword) + "@" + Bare("/auth.xml"));
  WriteFileBytes(io_.File("in.opml"), opml);
  const CliRun run = Cli({"import-opml", io_.File("in.opml")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("跳过不是 http/https 地址的频道 3 个"), std::string::npos) << run.out;
  const ChannelTree tree = Tree();
  bool found = false;
  for (const ChannelEntry& e : tree.entries) {
    EXPECT_NE(e.strLink.rfind("http", 0), std::string::npos) << e.strLink;
    if (e.strLink == server_.Url("/auth.xml")) found = e.strUser == "alice";
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(FoundIn(kPassword, /*allowSecretsFile=*/true), std::vector<std::string>{});
}

// With the desktop's keyring (gnome-keyring on a private bus), no file at all holds it.
TEST_F(ServerAnswersCliTest, WithAKeyringNoFileHoldsThePassword) {
  SecretServiceSession session(SecretServiceSession::kUnlocked);
  if (!session.Ok()) GTEST_SKIP() << "dbus-daemon and gnome-keyring-daemon are needed";
  server_.Serve("/auth.xml", NeedsAlice(Feed("私密", 2)));
  CliRun run = Cli({"add", "http://alice:" + std::string(kPassword) + "@" + Bare("/auth.xml")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  server_.Serve("/auth.xml", NeedsAlice(Feed("私密", 3)));
  run = Cli({"update"});
  EXPECT_EQ(run.code, 0) << run.out;
  Cli({"export-opml"});
  Cli({"list"});
  EXPECT_FALSE(FileExists(state_.File("secrets")));
  EXPECT_EQ(FoundIn(kPassword, /*allowSecretsFile=*/false), std::vector<std::string>{});
}

}  // namespace
