// gleanpost-cli mark-read and mark-unread, and groups named by their paths.

#include <sys/wait.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/reader_lock.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/cli_runner.h"
#include "support/env_guard.h"
#include "support/lock_waiters.h"
#include "support/temp_dir.h"

namespace {

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

std::string Url(int channel) { return "http://127.0.0.1:9/c" + std::to_string(channel) + ".xml"; }
std::string Link(int channel, int item) {
  return "http://example.com/" + std::to_string(channel) + "/" + std::to_string(item);
}

// 甲组/乙子组 holds c0 and c1, 丙 holds c2, 电脑 exists under 甲组 and under 丙; each channel has
// three unread items.
class MarkCliTest : public ::testing::Test {
 protected:
  MarkCliTest() : home_("GLEANPOST_HOME", dir_.Path()) {
    EnsureDirectory(GetDataDir());
    ChannelTree tree;
    // Each group is filled before the next top-level one is made (a new root moves the others).
    ChannelTreeNode& a = tree.AddGroup(Cp("甲组"), true);
    ChannelTreeNode& b = tree.AddGroup(Cp("乙子组"), true, &a);
    AddChannel(tree, 0, b);
    AddChannel(tree, 1, b);
    tree.AddGroup(Cp("电脑"), true, &a);
    ChannelTreeNode& c = tree.AddGroup(Cp("丙"), true);
    AddChannel(tree, 2, c);
    tree.AddGroup(Cp("电脑"), true, &c);
    EXPECT_TRUE(SaveChannelTree(tree, ChannelTreePath()));
  }

  static void AddChannel(ChannelTree& tree, int i, ChannelTreeNode& group) {
    ChannelEntry entry;
    entry.strName = "c" + std::to_string(i);
    entry.strLink = Url(i);
    entry.nAllNewsNum = entry.nUnReadNewsNum = 3;
    tree.AddChannel(entry, &group);
    CRssDoc doc;
    doc.m_strUrl = Url(i);
    for (int j = 0; j < 3; ++j) {
      RssItem item;
      item.m_strTitle = "t" + std::to_string(j);
      item.m_strLink = Link(i, j);
      doc.AddItem(item);
    }
    EXPECT_EQ(doc.Save(), "");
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

  static int Unread(int channel) {
    CRssDoc doc;
    EXPECT_EQ(doc.ReadDataFile(DataFilePath(Url(channel))), "");
    return doc.GetUnreadCount();
  }
  static std::string Counts() {
    std::string out;
    for (const ChannelEntry& e : LoadChannelTree(ChannelTreePath()).entries)
      out += AnsiToUtf8(ChannelLabel(e)) + " ";
    return out;
  }

  TempDir dir_;
  TempDir io_;
  EnvGuard home_;
};

TEST_F(MarkCliTest, MarkReadTakesIndexesAGroupPathOrEverything) {
  const struct {
    std::vector<std::string> args;
    std::string out;
    std::string counts;
  } cases[] = {
      {{"mark-read", "2"}, "c2(0/3)\t" + Url(2) + "\n", "c0(3/3) c1(3/3) c2(0/3) "},
      {{"mark-read", "--group", "甲组"},
       "c0(0/3)\t" + Url(0) + "\nc1(0/3)\t" + Url(1) + "\n",
       "c0(0/3) c1(0/3) c2(3/3) "},
      {{"mark-read", "--group", "甲组/乙子组"},
       "c0(0/3)\t" + Url(0) + "\nc1(0/3)\t" + Url(1) + "\n",
       "c0(0/3) c1(0/3) c2(3/3) "},
      {{"mark-read", "--all"},
       "c0(0/3)\t" + Url(0) + "\nc1(0/3)\t" + Url(1) + "\nc2(0/3)\t" + Url(2) + "\n",
       "c0(0/3) c1(0/3) c2(0/3) "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ASSERT_EQ(Cli({"mark-unread", "0"}).code, 0);
    ASSERT_EQ(Cli({"mark-unread", "1"}).code, 0);
    ASSERT_EQ(Cli({"mark-unread", "2"}).code, 0);
    const CliRun run = Cli(c.args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(Counts(), c.counts);
  }
}

TEST_F(MarkCliTest, MarkUnreadTakesLinks) {
  ASSERT_EQ(Cli({"mark-read", "0"}).code, 0);
  const CliRun run = Cli({"mark-unread", "0", "--link", Link(0, 1), "--link", "http://gone/"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "c0(1/3)\t" + Url(0) + "\n");
  EXPECT_EQ(Unread(0), 1);
  EXPECT_EQ(Counts(), "c0(1/3) c1(3/3) c2(3/3) ");
}

TEST_F(MarkCliTest, WrongCommandLinesAndAmbiguousGroups) {
  EXPECT_EQ(Cli({"mark-read"}).code, 2);
  EXPECT_EQ(Cli({"mark-read", "0", "--all"}).code, 2);
  EXPECT_EQ(Cli({"mark-read", "7"}).code, 2);
  EXPECT_EQ(Cli({"mark-unread"}).code, 2);
  EXPECT_EQ(Cli({"mark-unread", "0", "1"}).code, 2);
  const CliRun missing = Cli({"mark-read", "--group", "丁"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "没有这个频道组: 丁\n");
  const CliRun ambiguous = Cli({"mark-read", "--group", "电脑"});
  EXPECT_EQ(ambiguous.code, 1);
  EXPECT_NE(ambiguous.err.find("\n  甲组/电脑\n  丙/电脑"), std::string::npos) << ambiguous.err;
  EXPECT_EQ(Unread(0) + Unread(1) + Unread(2), 9);
}

// The marking commands change data files only while a reader holds the state folder; the reader
// mends its counts from the files.
TEST_F(MarkCliTest, WhileAReaderRunsOnlyTheFilesChange) {
  const std::string before = ReadFileBytes(ChannelTreePath());
  ReaderLock reader;
  ASSERT_TRUE(reader.Acquire(dir_.Path()));
  const CliRun run = Cli({"mark-read", "--all"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Unread(0) + Unread(1) + Unread(2), 0);
  EXPECT_EQ(ReadFileBytes(ChannelTreePath()), before);
}

}  // namespace

namespace {

// The tool and this process (the reader's library) share the data folder: the tool waits for a
// data file this process holds, so a write made meanwhile is never lost to its read-change-write,
// and it does not wait for a file it does not need.
TEST_F(MarkCliTest, TheToolWaitsForTheDataFileHeldHereAndForNoOther) {
  const std::string lockFile = GetDataDir() + "/.lock";
  for (const int held : {0, 1}) {
    SCOPED_TRACE(held);
    ASSERT_EQ(Cli({"mark-unread", "0"}).code, 0);
    std::atomic<bool> ended{false};
    CliRun run;
    std::thread tool;
    {
      DataFileLock lock(DataFilePath(Url(held)));
      tool = std::thread([&] {
        run = Cli({"mark-read", "0"});
        ended = true;
      });
      const bool endedFirst =
          DoneBeforeAnyoneWaitsForLockOf(lockFile, [&] { return ended.load(); });
      EXPECT_EQ(endedFirst, held != 0);
      if (held == 0) {
        // Written while the tool waits: it must read this before it marks.
        CRssDoc doc;
        ASSERT_EQ(doc.ReadDataFile(DataFilePath(Url(0))), "");
        RssItem item;
        item.m_strTitle = "added";
        item.m_strLink = Link(0, 9);
        doc.AddItem(item);
        ASSERT_EQ(doc.Save(), "");
      }
    }
    tool.join();
    ASSERT_EQ(run.code, 0) << run.err;
    CRssDoc doc;
    ASSERT_EQ(doc.ReadDataFile(DataFilePath(Url(0))), "");
    EXPECT_EQ(doc.GetItemCount(), 4);  // the one added while the tool waited kept
    EXPECT_EQ(doc.GetUnreadCount(), 0);
  }
}

}  // namespace
