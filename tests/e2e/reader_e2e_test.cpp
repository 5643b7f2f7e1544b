// The real reader, started as a user starts it, on its own X server with a home folder whose
// channels are served on 127.0.0.1; checked by the files it leaves.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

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

// How many children of `pid` are the web engine's processes.
int EngineChildren(pid_t pid) {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (comm) state ppid ...": the name may hold spaces, so it is read between its brackets.
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    const long parent = std::atol(line.c_str() + close + 4);
    if (parent == pid && name.rfind("QtWebEngine", 0) == 0) ++count;
  }
  closedir(proc);
  return count;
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
  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "%s\n", display_.State().c_str());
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

// A start shows the item pane's start page without the web engine; the first item read from
// the keyboard starts it, and the item is kept read.
TEST_F(ReaderE2eTest, TheFirstItemReadFromTheKeyboardStartsTheEngine) {
  ASSERT_TRUE(display_.Ok());
  DesktopSession desktop(display_.Name());
  ASSERT_TRUE(desktop.Ready(60));
  WriteTree();
  WriteProfile("[Config]\nUpdateAll=0\n");
  const std::string update =
      std::string("'") + GP_CLI_PATH + "' --home '" + dir_.Path() + "' update >/dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(update.c_str())), 1);  // 失效 answers 404
  ReaderProcess reader(display_.Name(), dir_.Path(), config_.Path());
  ASSERT_TRUE(reader.Start());
  ASSERT_TRUE(reader.FocusWindow(60));
  EXPECT_EQ(EngineChildren(reader.Pid()), 0);
  // The tree has the keyboard: its first channel (要闻), then the list, whose Down takes the top
  // row.
  const std::string window = reader.VisibleWindow();
  ASSERT_TRUE(reader.XdoTool({"key", "--window", window, "Home", "Down", "Tab", "Down"}));
  EXPECT_TRUE(WaitFor([&] { return EngineChildren(reader.Pid()) > 0; }, 60));
  // The item is marked read as it is shown; the close saves it.
  reader.Signal(SIGTERM);
  ASSERT_EQ(reader.WaitForExit(60), 0);
  CRssDoc doc;
  ASSERT_EQ(doc.ReadDataFile(DataFilePath(server_.Url("/news.xml"))), "");
  EXPECT_EQ(doc.GetItemCount(), 12);
  EXPECT_EQ(doc.GetUnreadCount(), 11);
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

namespace {

// A server that sends two bytes a second, for ten minutes.
HttpTestServer::Response Dripping() {
  HttpTestServer::Response drip;
  drip.body = std::string(1200, 'x');
  drip.blockSize = 2;
  drip.pauseMs = 1000;
  drip.headerPauseMs = 0;
  return drip;
}

// The id of the first visible window whose name holds `name`, or empty.
std::string FindWindow(const std::string& display, const std::string& name) {
  TempDir out;
  const std::string command = "DISPLAY=" + display + " xdotool search --onlyvisible --name '" +
                              name + "' >" + out.File("ids") + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::string();
  const std::string ids = ReadFileBytes(out.File("ids"));
  return ids.substr(0, ids.find('\n'));
}

// Waits for the reader's main window to be mapped.
bool WindowShown(const std::string& display) {
  return WaitFor([&] { return !FindWindow(display, "砾舟RSS阅读器").empty(); }, 60);
}

}  // namespace

// Closing while a server drips: the transfer is cancelled, the reader is gone at once, every
// file is saved, and the channel whose download was cut off is left as it was.
TEST_F(ReaderE2eTest, ClosingDuringADrippingDownloadEndsAtOnceAndSavesEverything) {
  ASSERT_TRUE(display_.Ok());
  server_.Serve("/drip.xml", Dripping());
  WriteFileBytes(dir_.File("config.xml"),
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><tree>"
                 "<folder name=\"新闻\" open=\"1\">" +
                     ChannelXml("慢", server_.Url("/drip.xml")) +
                     ChannelXml("要闻", server_.Url("/news.xml")) + "</folder></tree></config>");
  EnsureDirectory(GetDataDir());
  CRssDoc stored;
  stored.m_strUrl = server_.Url("/drip.xml");
  for (const char* link : {"http://example.com/drip/0", "http://example.com/drip/1"}) {
    RssItem item;
    item.m_strTitle = item.m_strLink = link;
    stored.AddItem(item);
  }
  ASSERT_EQ(stored.Save(), "");
  const std::string before = ReadFileBytes(DataFilePath(server_.Url("/drip.xml")));
  ReaderProcess reader(display_.Name(), dir_.Path(), config_.Path());
  ASSERT_TRUE(reader.Start());  // the start-up update fetches both
  ASSERT_TRUE(WaitFor([&] { return DataFileReady("/news.xml"); }, 60));
  ASSERT_TRUE(WaitFor([&] { return server_.Hits("/drip.xml") > 0; }, 30));

  reader.Signal(SIGTERM);
  // Without the cancel the reader would wait ten minutes for the drip to end.
  ASSERT_EQ(reader.WaitForExit(30), 0);
  EXPECT_EQ(ReadFileBytes(DataFilePath(server_.Url("/drip.xml"))), before);
  const ChannelTree tree = LoadChannelTree(dir_.File("config.xml"));
  ASSERT_EQ(tree.entries.size(), 2u);
  EXPECT_EQ(tree.entries[1].nAllNewsNum, 12);  // merged before the close, and saved
  EXPECT_GT(FrameValue("Status"), 0);          // the window's state was saved too
}

// The tool's add holds the state folder while it downloads; a reader started meanwhile waits
// for it (and says so), reads config.xml only after it, and so keeps the added channel.
TEST_F(ReaderE2eTest, AReaderStartedDuringAddWaitsForItAndKeepsTheChannel) {
  ASSERT_TRUE(display_.Ok());
  WriteTree();
  WriteProfile("[Config]\nUpdateAll=0\n");
  std::mutex mutex;
  std::condition_variable answered;
  bool release = false;
  server_.Serve("/added.xml", [&] {
    std::unique_lock<std::mutex> lock(mutex);
    answered.wait(lock, [&] { return release; });
    return Answer(200, Feed("added", 3));
  });
  int addCode = -1;
  std::thread add([&] {
    const std::string command = std::string(GP_CLI_PATH) + " --home " + dir_.Path() + " add " +
                                server_.Url("/added.xml") + " --name 新加 >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    addCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  });
  const auto letTheToolFinish = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      release = true;
    }
    answered.notify_all();
    add.join();
  };
  if (!WaitFor([&] { return server_.Hits("/added.xml") > 0; }, 30)) {
    letTheToolFinish();
    FAIL() << "the tool never asked";
  }
  ReaderProcess reader(display_.Name(), dir_.Path(), config_.Path());
  ASSERT_TRUE(reader.Start());
  const bool waited = WaitFor([&] { return !FindWindow(display_.Name(), "提示").empty(); }, 60);
  letTheToolFinish();
  EXPECT_TRUE(waited) << "the reader did not wait for the tool";
  EXPECT_EQ(addCode, 0);
  ASSERT_TRUE(WindowShown(display_.Name()));
  reader.Signal(SIGTERM);
  ASSERT_EQ(reader.WaitForExit(30), 0);
  const ChannelTree tree = LoadChannelTree(dir_.File("config.xml"));
  ASSERT_EQ(tree.entries.size(), 5u);
  EXPECT_EQ(tree.entries[4].strName, Utf8ToAnsi("新加", true));
}

// A second start on a folder that a reader of another session holds says which folder, and
// that the other reader must close first, and ends; the first reader runs on untouched. The
// other session may share the socket folder (same TMPDIR) or not.
TEST_F(ReaderE2eTest, ASecondStartOnAFolderHeldInAnotherSessionSaysSo) {
  ASSERT_TRUE(display_.Ok());
  WriteTree();
  WriteProfile("[Config]\nUpdateAll=0\n");
  TempDir runtimeA, runtimeB, otherTmp;
  ReaderProcess first(display_.Name(), dir_.Path(), config_.Path());
  first.SetEnvironment({"XDG_RUNTIME_DIR=" + runtimeA.Path()});
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(WindowShown(display_.Name()));
  for (const std::string& tmp : {std::string(), otherTmp.Path()}) {
    SCOPED_TRACE(tmp.empty() ? "the same socket folder" : "another socket folder");
    ReaderProcess second(display_.Name(), dir_.Path(), config_.Path());
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtimeB.Path()};
    if (!tmp.empty()) env.push_back("TMPDIR=" + tmp);
    second.SetEnvironment(env);
    TempDir err;
    second.SetErrorFile(err.File("stderr"));
    ASSERT_TRUE(second.Start());
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = FindWindow(display_.Name(), "提示")).empty(); }, 60))
        << ReadFileBytes(err.File("stderr"));
    const std::string said = ReadFileBytes(err.File("stderr"));
    EXPECT_NE(said.find("状态文件夹\"" + dir_.Path() + "\""), std::string::npos) << said;
    EXPECT_NE(said.find("请先关闭那个阅读器"), std::string::npos) << said;
    // The box is answered as a user would (a key sent before it takes keys is lost: again).
    EXPECT_TRUE(WaitFor(
        [&] {
          second.XdoTool({"key", "--window", box, "Return"});
          return !second.Running();
        },
        30));
    EXPECT_EQ(second.WaitForExit(30), 1);
    EXPECT_TRUE(first.Running());
  }
  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitForExit(30), 0);
}
