// gleanpost-cli add, remove and rename seen from outside: what they write, what they refuse,
// and that they change nothing while a reader holds the same state folder.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/reader_lock.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/cli_runner.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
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

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

class SubscribeCliTest : public ::testing::Test {
 protected:
  SubscribeCliTest() : home_("GLEANPOST_HOME", dir_.Path()), noProxy_("no_proxy", "*") {
    HttpTestServer::Response feed;
    feed.body = Feed("测试频道", 30);
    server_.Serve("/feed.xml", feed);
    HttpTestServer::Response page;
    page.body = "<html></html>";
    server_.Serve("/page.html", page);
  }

  CliRun Cli(const std::vector<std::string>& args) {
    std::string command = ShellQuote(GP_CLI_PATH) + " --home " + ShellQuote(dir_.Path());
    for (const std::string& arg : args)
      command += " " + ShellQuote(arg);
    command += " </dev/null >" + ShellQuote(io_.File("out")) + " 2>" + ShellQuote(io_.File("err"));
    CliRun run;
    const int status = std::system(command.c_str());
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileBytes(io_.File("out"));
    run.err = ReadFileBytes(io_.File("err"));
    return run;
  }

  // host:port/path, without the scheme.
  std::string Bare(const std::string& path) const {
    return server_.Url(path).substr(std::string("http://").size());
  }

  static ChannelTree Tree() { return LoadChannelTree(ChannelTreePath()); }

  TempDir dir_;
  TempDir io_;
  EnvGuard home_;
  EnvGuard noProxy_;
  HttpTestServer server_;
};

}  // namespace

TEST_F(SubscribeCliTest, AddWithoutAGroupMakesMyFavouritesAndKeepsTheLimit) {
  const CliRun run = Cli({"add", Bare("/feed.xml"), "--limit", "20"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "0\t我的收藏夹\t测试频道(20/20)\t" + server_.Url("/feed.xml") + "\n");

  const ChannelTree tree = Tree();
  ASSERT_EQ(tree.roots.size(), 1u);
  EXPECT_TRUE(tree.roots[0].isGroup);
  EXPECT_EQ(tree.roots[0].name, Cp("我的收藏夹"));
  EXPECT_TRUE(tree.roots[0].open);
  ASSERT_EQ(tree.entries.size(), 1u);
  const ChannelEntry& entry = tree.entries[0];
  EXPECT_EQ(entry.strName, Cp("测试频道"));
  EXPECT_EQ(entry.strLink, server_.Url("/feed.xml"));
  EXPECT_EQ(entry.nTTU, 60);
  EXPECT_EQ(entry.nMaxNewsNum, 20);
  EXPECT_EQ(entry.nAllNewsNum, 20);
  EXPECT_EQ(entry.nUnReadNewsNum, 20);

  CRssDoc stored;
  ASSERT_EQ(stored.ReadDataFile(DataFilePath(entry.strLink)), "");
  EXPECT_EQ(stored.GetItemCount(), 20);
}

TEST_F(SubscribeCliTest, AddIntoAGroupByNameTheLastOfThatName) {
  ChannelTree tree;
  tree.AddGroup(Cp("新闻"), false);
  tree.AddGroup(Cp("博客"), false);
  tree.AddGroup(Cp("新闻"), false);
  ASSERT_TRUE(SaveChannelTree(tree, ChannelTreePath()));

  const CliRun run = Cli(
      {"add", server_.Url("/feed.xml"), "--name", "我的", "--group", "新闻", "--interval", "1440"});
  ASSERT_EQ(run.code, 0) << run.err;
  const ChannelTree after = Tree();
  ASSERT_EQ(after.roots.size(), 3u);
  EXPECT_TRUE(after.roots[0].children.empty());
  ASSERT_EQ(after.roots[2].children.size(), 1u);
  EXPECT_EQ(after.entries[0].strName, Cp("我的"));
  EXPECT_EQ(after.entries[0].nTTU, 1440);
  EXPECT_EQ(after.entries[0].nMaxNewsNum, 500);

  ASSERT_EQ(Cli({"add", Bare("/feed.xml") + "?2", "--group", "科技"}).code, 0);
  ASSERT_EQ(Tree().roots.size(), 4u);
  EXPECT_EQ(Tree().roots[3].name, Cp("科技"));
}

TEST_F(SubscribeCliTest, AddRefusesWhatTheWizardRefuses) {
  ASSERT_EQ(Cli({"add", server_.Url("/feed.xml")}).code, 0);
  const std::string before = ReadFileBytes(ChannelTreePath());
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  const std::string range = "请输入一个介于 10 和 1000 之间的整数。\n";
  const Case cases[] = {
      {{"add", server_.Url("/feed.xml")}, 1, "此地址对应频道\"测试频道\"已经存在，请重新输入！\n"},
      {{"add", "  "}, 1, "频道地址不能为空，请重新输入！\n"},
      {{"add", Bare("/feed.xml"), "--limit", "9"}, 2, range},
      {{"add", Bare("/feed.xml"), "--limit", "1001"}, 2, range},
      {{"add", Bare("/feed.xml"), "--interval", "45"},
       2,
       "更新间隔只能是 15、30、60、120、240、360、720 或 1440 分钟。\n"},
      {{"add", Bare("/page.html")}, 1, "这是一个网页，其中没有找到频道（RSS 或 Atom）的地址。\n"},
      {{"add", "127.0.0.1:1/feed.xml"}, 1, "连接失败！请查看网络连接稍后再试。\n"},
      {{"add", Bare("/feed.xml"), "--limit"},
       2,
       "用法: gleanpost-cli add URL [--name NAME] [--group GROUP] [--interval MINUTES] "
       "[--limit N] [--encoding NAME]\n    [--user NAME]  (密码从标准输入读取)\n"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.code, c.code) << c.args[1];
    EXPECT_EQ(run.err, c.err) << c.args[1];
    EXPECT_EQ(ReadFileBytes(ChannelTreePath()), before) << c.args[1];
  }
}

// The duplicate check looks at the address the text becomes, "http://" put in front.
TEST_F(SubscribeCliTest, AddChecksDuplicatesOnTheAddressItBecomes) {
  ASSERT_EQ(Cli({"add", server_.Url("/feed.xml")}).code, 0);
  const CliRun run = Cli({"add", Bare("/feed.xml")});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "此地址对应频道\"测试频道\"已经存在，请重新输入！\n");
  EXPECT_EQ(Tree().entries.size(), 1u);
}

TEST_F(SubscribeCliTest, EveryCommandRefusesWhileTheReaderRuns) {
  ASSERT_EQ(Cli({"add", server_.Url("/feed.xml")}).code, 0);
  const std::string before = ReadFileBytes(ChannelTreePath());
  const std::string dataFile = DataFilePath(server_.Url("/feed.xml"));
  ReaderLock reader;
  ASSERT_TRUE(reader.Acquire(GetAppDir()));
  const int hits = server_.Hits("/feed.xml");

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"add", server_.Url("/feed.xml") + "?other"}, {"remove", "0"}, {"rename", "0", "x"}}) {
    const CliRun run = Cli(args);
    EXPECT_EQ(run.code, 1) << args[0];
    EXPECT_NE(run.err.find("请先退出阅读器"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(server_.Hits("/feed.xml"), hits);  // not even fetched
  EXPECT_EQ(ReadFileBytes(ChannelTreePath()), before);
  EXPECT_TRUE(FileExists(dataFile));
}

TEST_F(SubscribeCliTest, RemoveWritesTheTreeAndDeletesTheDataFile) {
  ASSERT_EQ(Cli({"add", server_.Url("/feed.xml"), "--group", "A"}).code, 0);
  ASSERT_EQ(Cli({"add", server_.Url("/feed.xml") + "?b", "--group", "B"}).code, 0);
  const std::string removed = DataFilePath(server_.Url("/feed.xml"));
  ASSERT_TRUE(FileExists(removed));

  const CliRun run = Cli({"remove", "0"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "已删除频道 测试频道\n");
  const ChannelTree tree = Tree();
  ASSERT_EQ(tree.entries.size(), 1u);
  EXPECT_EQ(tree.entries[0].strLink, server_.Url("/feed.xml") + "?b");
  EXPECT_EQ(tree.roots.size(), 2u);  // the emptied group stays
  EXPECT_FALSE(FileExists(removed));

  for (const char* bad : {"1", "-1", "x"}) {
    const CliRun refused = Cli({"remove", bad});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, std::string("没有这个频道: ") + bad + "\n");
  }
}

// Two addresses that differ only in letter case once shared a data file, and removing one
// deleted the other's items.
TEST_F(SubscribeCliTest, RemoveDeletesOnlyTheChannelsOwnFile) {
  HttpTestServer::Response upper;
  upper.body = Feed("大写", 3);
  server_.Serve("/Feed.xml", upper);
  ASSERT_EQ(Cli({"add", server_.Url("/feed.xml")}).code, 0);
  ASSERT_EQ(Cli({"add", server_.Url("/Feed.xml")}).code, 0);
  const std::string kept = DataFilePath(server_.Url("/Feed.xml"));
  ASSERT_NE(DataFilePath(server_.Url("/feed.xml")), kept);

  ASSERT_EQ(Cli({"remove", "0"}).code, 0);
  EXPECT_FALSE(FileExists(DataFilePath(server_.Url("/feed.xml"))));
  CRssDoc doc;
  ASSERT_EQ(doc.ReadDataFile(kept), "");
  EXPECT_EQ(doc.m_info.m_strTitle, Cp("大写"));
  EXPECT_EQ(doc.GetItemCount(), 3);
}

TEST_F(SubscribeCliTest, RenameTrimsAndRefusesEmptyAndTakenLabels) {
  ChannelTree tree;
  ChannelEntry top;
  top.strName = "top";
  top.strLink = "http://example.com/top.xml";
  tree.AddChannel(top);  // a channel at the top level, labelled top(0/0)
  tree.AddGroup("taken(0/0)", false);
  ASSERT_TRUE(SaveChannelTree(tree, ChannelTreePath()));

  const CliRun run = Cli({"rename", "0", "  新名字 "});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "新名字(0/0)\n");
  EXPECT_EQ(Tree().entries[0].strName, Cp("新名字"));

  EXPECT_EQ(Cli({"rename", "0", "   "}).code, 1);
  const CliRun taken = Cli({"rename", "0", "taken"});
  EXPECT_EQ(taken.code, 1);
  EXPECT_EQ(taken.err, "频道组\"taken(0/0)\"已经存在，请重新输入！\n");
  EXPECT_EQ(Tree().entries[0].strName, Cp("新名字"));
}

// A feed that declares gb2312 but holds UTF-8: read wrong automatically, right with UTF-8
// chosen, and the choice is kept for the channel's updates.
TEST_F(SubscribeCliTest, AddWithAnEncodingReadsAMisdeclaredFeedRight) {
  HttpTestServer::Response lying;
  lying.body =
      "<?xml version=\"1.0\" encoding=\"gb2312\"?><rss version=\"2.0\"><channel>"
      "<title>中文频道</title><item><title>标题</title><link>http://x/1</link></item>"
      "</channel></rss>";
  server_.Serve("/lying.xml", lying);

  const CliRun automatic = Cli({"add", server_.Url("/lying.xml"), "--name", "auto"});
  ASSERT_EQ(automatic.code, 0) << automatic.err;
  EXPECT_NE(Tree().entries[0].strName, Cp("中文频道"));  // as the declaration says: mojibake
  ASSERT_EQ(Cli({"remove", "0"}).code, 0);

  const CliRun chosen = Cli({"add", server_.Url("/lying.xml"), "--encoding", "utf-8"});
  ASSERT_EQ(chosen.code, 0) << chosen.err;
  const ChannelTree tree = Tree();
  ASSERT_EQ(tree.entries.size(), 1u);
  EXPECT_EQ(tree.entries[0].strName, Cp("中文频道"));
  EXPECT_EQ(tree.entries[0].strEncoding, "UTF-8");
  CRssDoc stored;
  ASSERT_EQ(stored.ReadDataFile(DataFilePath(server_.Url("/lying.xml"))), "");
  ASSERT_EQ(stored.GetItemCount(), 1);
  EXPECT_EQ(stored.GetItem(0).m_strTitle, Cp("标题"));
  EXPECT_NE(ReadFileBytes(ChannelTreePath()).find("<encoding>UTF-8</encoding>"), std::string::npos);

  const CliRun wrong = Cli({"add", server_.Url("/feed.xml"), "--encoding", "latin9"});
  EXPECT_EQ(wrong.code, 2);
  EXPECT_EQ(Tree().entries.size(), 1u);
}

// A nested group is named by its path (made where missing); a bare name of two groups at
// different places is refused with their paths, changing nothing.
TEST_F(SubscribeCliTest, AddIntoANestedGroupByItsPath) {
  ChannelTree tree;
  ChannelTreeNode& tech = tree.AddGroup(Cp("科技 & 数码"), false);
  tree.AddGroup(Cp("电脑"), false, &tech);
  ChannelTreeNode& home = tree.AddGroup(Cp("家"), false);
  tree.AddGroup(Cp("电脑"), false, &home);
  ASSERT_TRUE(SaveChannelTree(tree, ChannelTreePath()));

  const CliRun ambiguous = Cli({"add", Bare("/feed.xml"), "--group", "电脑"});
  EXPECT_EQ(ambiguous.code, 1);
  EXPECT_NE(ambiguous.err.find("科技 & 数码/电脑\n  家/电脑"), std::string::npos) << ambiguous.err;
  EXPECT_TRUE(Tree().entries.empty());

  ASSERT_EQ(Cli({"add", Bare("/feed.xml"), "--group", "科技 & 数码/电脑"}).code, 0);
  ASSERT_EQ(Cli({"add", Bare("/feed.xml") + "?2", "--group", "家/A//B"}).code, 0);
  const ChannelTree after = Tree();
  ASSERT_EQ(after.roots[0].children[0].children.size(), 1u);
  EXPECT_TRUE(after.roots[0].children[0].open);
  ASSERT_EQ(after.roots[1].children.size(), 2u);
  EXPECT_EQ(after.roots[1].children[1].name, "A/B");
  EXPECT_EQ(after.roots[1].children[1].children.size(), 1u);
}
