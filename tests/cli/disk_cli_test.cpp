// The tool on a state folder that cannot take what it writes: a small disk that is full, and
// one mounted read-only. It says so, exits 1, and announces nothing it did not save.

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/cli_runner.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/private_mounts.h"
#include "support/temp_dir.h"

namespace {

const bool kInPrivateMounts = EnterPrivateMounts();

std::string Feed(int items) {
  std::string xml = "<?xml version=\"1.0\"?><rss><channel><title>t</title>";
  for (int i = 0; i < items; ++i)
    xml += "<item><title>第" + std::to_string(i) + "条新闻</title><link>http://x/" +
           std::to_string(i) + "</link><description>" + std::string(300, 'd') +
           "</description></item>";
  return xml + "</channel></rss>";
}

class DiskCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kInPrivateMounts) GTEST_SKIP() << "no mount namespace on this machine";
    ASSERT_TRUE(disk_.Ok());
    HttpTestServer::Response feed;
    feed.body = Feed(400);
    server_.Serve("/feed.xml", feed);
    url_ = server_.Url("/feed.xml");
    ChannelTree tree;
    ChannelEntry entry;
    entry.strName = Utf8ToAnsi("甲", true);
    entry.strLink = url_;
    tree.AddChannel(entry, &tree.AddGroup("g", true));
    ASSERT_TRUE(SaveChannelTree(tree, ChannelTreePath()));
    EnsureDirectory(GetDataDir());
    CRssDoc stored;
    stored.m_strUrl = url_;
    RssItem item;
    item.m_strLink = item.m_strTitle = "http://x/old";
    stored.AddItem(item);
    ASSERT_EQ(stored.Save(), "");
  }
  CliRun Cli(const std::vector<std::string>& args) { return RunCli(home_.Path(), args, io_); }

  TempDir home_;
  TempDir io_;
  SmallDisk disk_{home_.Path(), 256 * 1024};
  EnvGuard homeVar_{"GLEANPOST_HOME", home_.Path()};
  EnvGuard noProxy_{"no_proxy", "*"};
  HttpTestServer server_;
  std::string url_;
};

// 400 new items that do not fit: the update says the channel's file could not be saved, and
// announces none of them.
TEST_F(DiskCliTest, AnUpdateOnAFullDiskSaysSoAndAnnouncesNothing) {
  const std::string before = ReadFileBytes(DataFilePath(url_));
  disk_.Fill();
  const CliRun run = Cli({"update"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "1125 0 0\n1132 更新频道\"甲\"失败！保存文件失败！\n1125 0 1\n1129\n");
  EXPECT_EQ(ReadFileBytes(DataFilePath(url_)), before);
}

// On a read-only folder the commands that change the tree say that the folder cannot be
// written, not that a reader runs, and change nothing.
TEST_F(DiskCliTest, OnAReadOnlyFolderTheCommandsSaySo) {
  WriteFileBytes(io_.File("subs.opml"),
                 "<opml version='2.0'><body><outline text='c' xmlUrl='http://c/'/></body></opml>");
  const std::string tree = ReadFileBytes(ChannelTreePath());
  ASSERT_TRUE(disk_.MakeReadOnly());
  const std::vector<std::vector<std::string>> commands = {{"add", url_ + "?b"},
                                                          {"rename", "0", "乙"},
                                                          {"remove", "0"},
                                                          {"import-opml", io_.File("subs.opml")}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    const CliRun run = Cli(args);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("状态文件夹\"" + home_.Path() + "\"无法写入"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("阅读器正在运行"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(ChannelTreePath()), tree);
  }
  EXPECT_EQ(server_.Hits("/feed.xml"), 0);
  const CliRun update = Cli({"update"});
  EXPECT_EQ(update.code, 1);
  EXPECT_NE(update.out.find("1132 更新频道\"甲\"失败！保存文件失败！"), std::string::npos)
      << update.out;
  EXPECT_EQ(update.out.find("1128"), std::string::npos);
}

}  // namespace
