// The real reader, started as a user starts it, on its own X server with a home folder whose
// channels are served on 127.0.0.1; checked by the files it leaves.

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <string>

#include <gtest/gtest.h>

#include "e2e/reader_process.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace {

HttpTestServer::Response Answer(int status, std::string body) {
  HttpTestServer::Response response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

std::string Feed(const std::string& name, int items) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>";
  xml += "<title>" + name + "</title><link>http://example.com/</link><description>d</description>";
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    xml += "<item><title>" + name + " 条目 " + n + "</title><link>http://example.com/" + name +
           "/" + n + "</link><pubDate>Mon, 21 Dec 2026 10:0" + std::to_string(i % 10) +
           ":00 GMT</pubDate></item>";
  }
  return xml + "</channel></rss>";
}

std::string ChannelXml(const std::string& name, const std::string& url) {
  return "<channel><name>" + name + "</name><link>" + url +
         "</link><AllNewsNum>0</AllNewsNum><UnReadNewsNum>0</UnReadNewsNum><Selected>0</Selected>"
         "<TTU>60</TTU><MaxNewsNum>500</MaxNewsNum></channel>";
}

class ReaderE2eTest : public ::testing::Test {
 protected:
  ReaderE2eTest() : home_("GLEANPOST_HOME", dir_.Path()) {
    EnsureDirectory(config_.Path() + "Morv");
    server_.Serve("/news.xml", Answer(200, Feed("news", 12)));
    server_.Serve("/tech.xml", Answer(200, Feed("tech", 5)));
    server_.Serve("/blog.xml", Answer(200, Feed("blog", 3)));
    server_.Serve("/gone.xml", Answer(404, "not here"));
  }

  void WriteTree() {
    WriteFileBytes(dir_.File("config.xml"),
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><tree>"
                   "<folder name=\"新闻\" open=\"1\">" +
                       ChannelXml("要闻", server_.Url("/news.xml")) +
                       ChannelXml("科技", server_.Url("/tech.xml")) +
                       "</folder><folder name=\"博客\" open=\"0\">" +
                       ChannelXml("博客", server_.Url("/blog.xml")) +
                       ChannelXml("失效", server_.Url("/gone.xml")) + "</folder></tree></config>");
  }

  void WriteProfile(const std::string& text) {
    WriteFileBytes(config_.File("Morv/Gleanpost.conf"), text);
  }

  bool DataFileReady(const std::string& path) {
    CRssDoc doc;
    return FileExists(DataFilePath(server_.Url(path))) &&
           doc.ReadDataFile(DataFilePath(server_.Url(path))).empty() && doc.GetItemCount() > 0;
  }

  // A value of the Frame section the reader wrote for this state folder, or -1.
  int FrameValue(const std::string& name) {
    const std::string text = ReadFileBytes(config_.File("Morv/Gleanpost.conf"));
    const std::string key = "\nFrame\\" + name + "=";
    const size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + key.size());
  }

  TempDir dir_;
  TempDir config_;
  EnvGuard home_;
  HttpTestServer server_;
  VirtualDisplay display_;
};

}  // namespace

TEST_F(ReaderE2eTest, UpdatesEveryChannelAndSavesAllAtSigterm) {
  ASSERT_TRUE(display_.Ok());
  WriteTree();
  // What a crash in the middle of two writes left behind.
  EnsureDirectory(GetDataDir());
  for (const std::string& leftover :
       {dir_.File(".gp-write-AAAAAA"), GetDataDir() + ".gp-write-BBBBBB"}) {
    WriteFileBytes(leftover, "half a file");
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, leftover.c_str(), old, 0);
  }
  ReaderProcess reader(display_.Name(), dir_.Path(), config_.Path());
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(WaitFor(
      [&] {
        return DataFileReady("/news.xml") && DataFileReady("/tech.xml") &&
               DataFileReady("/blog.xml");
      },
      60));
  ASSERT_TRUE(WaitFor([&] { return server_.Hits("/gone.xml") > 0; }, 30));
  EXPECT_FALSE(FileExists(dir_.File(".gp-write-AAAAAA")));
  EXPECT_FALSE(FileExists(GetDataDir() + ".gp-write-BBBBBB"));

  reader.Signal(SIGTERM);
  ASSERT_EQ(reader.WaitForExit(30), 0);

  // Every count in config.xml is the count of the data file it names.
  const ChannelTree tree = LoadChannelTree(dir_.File("config.xml"));
  ASSERT_EQ(tree.roots.size(), 2u);
  EXPECT_EQ(tree.roots[0].name, Utf8ToAnsi("新闻", true));
  EXPECT_TRUE(tree.roots[0].open);
  EXPECT_FALSE(tree.roots[1].open);
  ASSERT_EQ(tree.entries.size(), 4u);
  const int expected[] = {12, 5, 3, 0};
  for (size_t i = 0; i < tree.entries.size(); ++i) {
    const ChannelEntry& entry = tree.entries[i];
    SCOPED_TRACE(entry.strLink);
    EXPECT_EQ(entry.nAllNewsNum, expected[i]);
    EXPECT_EQ(entry.nUnReadNewsNum, expected[i]);
    CRssDoc doc;
    if (expected[i] > 0) {
      ASSERT_EQ(doc.ReadDataFile(DataFilePath(entry.strLink)), "");
      EXPECT_EQ(doc.GetItemCount(), expected[i]);
    }
  }
  // The window's state, in the section of this state folder.
  EXPECT_EQ(FrameValue("RightSP"), 200) << ReadFileBytes(config_.File("Morv/Gleanpost.conf"));
  EXPECT_EQ(FrameValue("Status"), 3);
  EXPECT_EQ(RemoveStaleTempFiles(dir_.Path()) + RemoveStaleTempFiles(GetDataDir()), 0);
}

TEST_F(ReaderE2eTest, RenameReachesConfigXmlBeforeAKill) {
  ASSERT_TRUE(display_.Ok());
  WriteTree();
  WriteProfile("[Config]\nUpdateAll=0\n");
  ReaderProcess reader(display_.Name(), dir_.Path(), config_.Path());
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(reader.FocusWindow(60));
  // The first group, renamed from the keyboard: Down selects it, F2 edits its label.
  ASSERT_TRUE(reader.XdoTool({"key", "--delay", "100", "Down", "F2", "ctrl+a"}));
  ASSERT_TRUE(reader.XdoTool({"type", "--delay", "50", "Renamed"}));
  ASSERT_TRUE(reader.XdoTool({"key", "Return"}));
  ASSERT_TRUE(WaitFor(
      [&] { return ReadFileBytes(dir_.File("config.xml")).find("Renamed") != std::string::npos; },
      30));
  reader.Signal(SIGKILL);
  reader.WaitForExit(10);

  const ChannelTree tree = LoadChannelTree(dir_.File("config.xml"));
  ASSERT_EQ(tree.roots.size(), 2u);
  EXPECT_EQ(tree.roots[0].name, "Renamed");
  EXPECT_EQ(tree.roots[1].name, Utf8ToAnsi("博客", true));
  EXPECT_EQ(tree.entries.size(), 4u);
}

// A second start on the same state folder brings the first reader's window back (here from the
// tray) and ends; a reader of another state folder is a reader of its own.
TEST_F(ReaderE2eTest, SecondStartWakesTheFirstAndEnds) {
  ASSERT_TRUE(display_.Ok());
  DesktopSession desktop(display_.Name());
  ASSERT_TRUE(desktop.Ready(60));
  WriteTree();
  WriteProfile("[Config]\nUpdateAll=0\n");
  ReaderProcess first(display_.Name(), dir_.Path(), config_.Path());
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(first.FocusWindow(60));
  const std::string window = first.VisibleWindow();
  ASSERT_TRUE(first.XdoTool({"windowminimize", window}));
  ASSERT_TRUE(WaitFor([&] { return first.VisibleWindow().empty(); }, 60));

  ReaderProcess second(display_.Name(), dir_.Path(), config_.Path());
  ASSERT_TRUE(second.Start());
  EXPECT_EQ(second.WaitForExit(60), 0);
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(WaitFor([&] { return first.VisibleWindow() == window; }, 60));

  TempDir otherHome;
  ReaderProcess other(display_.Name(), otherHome.Path(), config_.Path());
  ASSERT_TRUE(other.Start());
  const auto windows = [&] {
    const std::string found = other.XdoOutput({"search", "--onlyvisible", "--name", "RSS"});
    return found.empty() ? 0 : 1 + static_cast<int>(std::count(found.begin(), found.end(), '\n'));
  };
  EXPECT_TRUE(WaitFor([&] { return windows() == 2; }, 60));
  EXPECT_TRUE(other.Running());
  other.Signal(SIGTERM);
  EXPECT_EQ(other.WaitForExit(60), 0);

  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitForExit(60), 0);
}

// Hidden in the tray, the reader ends (SIGTERM, as at the end of the session) saving the state
// it was shown in, so the next start shows the window maximised, as it was.
TEST_F(ReaderE2eTest, QuittingFromTheTrayStartsVisibleAgain) {
  ASSERT_TRUE(display_.Ok());
  DesktopSession desktop(display_.Name());
  ASSERT_TRUE(desktop.Ready(60));
  WriteTree();
  WriteProfile("[Config]\nUpdateAll=0\n");
  {
    ReaderProcess reader(display_.Name(), dir_.Path(), config_.Path());
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(reader.FocusWindow(60));
    ASSERT_TRUE(reader.XdoTool({"windowminimize", reader.VisibleWindow()}));
    ASSERT_TRUE(WaitFor([&] { return reader.VisibleWindow().empty(); }, 60));
    reader.Signal(SIGTERM);
    ASSERT_EQ(reader.WaitForExit(60), 0);
  }
  EXPECT_EQ(FrameValue("Status"), 3);

  ReaderProcess again(display_.Name(), dir_.Path(), config_.Path());
  ASSERT_TRUE(again.Start());
  ASSERT_TRUE(WaitFor([&] { return !again.VisibleWindow().empty(); }, 60));
  const auto maximised = [&] {
    const std::string size = again.XdoOutput({"getwindowgeometry", again.VisibleWindow()});
    return size.find("Geometry: 1280x") != std::string::npos;
  };
  EXPECT_TRUE(WaitFor(maximised, 60));
  again.Signal(SIGTERM);
  EXPECT_EQ(again.WaitForExit(60), 0);
}

// Five starts and closes with no user action leave the splitter positions and the column widths
// as the first start set them.
TEST_F(ReaderE2eTest, FiveStartsKeepThePositions) {
  ASSERT_TRUE(display_.Ok());
  DesktopSession desktop(display_.Name());
  ASSERT_TRUE(desktop.Ready(60));
  WriteTree();
  WriteProfile("[Config]\nUpdateAll=0\n");
  const char* names[] = {"RightSP", "LeftSP", "Col0", "Col1", "Col2", "Col3"};
  std::vector<std::vector<int>> runs;
  for (int run = 0; run < 5; ++run) {
    ReaderProcess reader(display_.Name(), dir_.Path(), config_.Path());
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(WaitFor([&] { return !reader.VisibleWindow().empty(); }, 60));
    reader.Signal(SIGTERM);
    ASSERT_EQ(reader.WaitForExit(60), 0);
    std::vector<int> values;
    for (const char* name : names)
      values.push_back(FrameValue(name));
    runs.push_back(values);
  }
  EXPECT_EQ(runs[0][0], 200);
  EXPECT_EQ(runs[0][1], 150);
  for (int run = 1; run < 5; ++run)
    EXPECT_EQ(runs[run], runs[0]) << "start " << run + 1;
}

// A timer's `gleanpost-cli update` leaves the files' counts in config.xml: `list` prints them, and
// the reader started next shows them (so its close writes them back, not zeros).
TEST_F(ReaderE2eTest, CountsOfTheToolsUpdateReachListAndTheReader) {
  ASSERT_TRUE(display_.Ok());
  WriteTree();
  const std::string update =
      std::string("'") + GP_CLI_PATH + "' --home '" + dir_.Path() + "' update >/dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(update.c_str())), 1);  // 失效 answers 404
  const std::string list = std::string("'") + GP_CLI_PATH + "' --home '" + dir_.Path() +
                           "' list >'" + dir_.File("list.txt") + "'";
  ASSERT_EQ(std::system(list.c_str()), 0);
  const std::string rows = ReadFileBytes(dir_.File("list.txt"));
  for (const char* row : {"要闻(12/12)", "科技(5/5)", "博客(3/3)", "失效(0/0)"})
    EXPECT_NE(rows.find(row), std::string::npos) << rows;

  WriteProfile("[Config]\nUpdateAll=0\n");
  ReaderProcess reader(display_.Name(), dir_.Path(), config_.Path());
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(WaitFor([&] { return !reader.VisibleWindow().empty(); }, 60));
  reader.Signal(SIGTERM);
  ASSERT_EQ(reader.WaitForExit(60), 0);
  const ChannelTree tree = LoadChannelTree(dir_.File("config.xml"));
  ASSERT_EQ(tree.entries.size(), 4u);
  const int expected[] = {12, 5, 3, 0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tree.entries[i].nAllNewsNum, expected[i]);
    EXPECT_EQ(tree.entries[i].nUnReadNewsNum, expected[i]);
  }
}
