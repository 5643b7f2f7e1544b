// The tool over a config.xml it cannot read whole, and over names that hold control characters.

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/store_texts.h"
#include "support/cli_runner.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace {

std::string Config(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config><tree><folder name=\"组\" "
         "open=\"1\">" +
         body + "</folder></tree></config>\n";
}

std::string ChannelXml(const std::string& name, const std::string& link) {
  return "<channel><name>" + name + "</name><link>" + link + "</link></channel>";
}

class TreeFileCliTest : public ::testing::Test {
 protected:
  TreeFileCliTest() : home_("GLEANPOST_HOME", dir_.Path()), noProxy_("no_proxy", "*") {
    HttpTestServer::Response feed;
    feed.body =
        "<?xml version=\"1.0\"?><rss><channel><title>t</title><item><title>新闻&#9;一</title>"
        "<link>http://x/1</link></item></channel></rss>";
    server_.Serve("/feed.xml", feed);
  }
  CliRun Cli(const std::vector<std::string>& args) { return RunCli(dir_.Path(), args, io_); }

  TempDir dir_;
  TempDir io_;
  EnvGuard home_;
  EnvGuard noProxy_;
  HttpTestServer server_;
};

// Every command that reads the tree refuses a damaged one, saying what the reader says, and
// changes nothing: not the file, not the data files, and it keeps no copy (the reader does).
TEST_F(TreeFileCliTest, EveryCommandRefusesATreeThatDoesNotReadWhole) {
  const std::string damaged =
      Config(ChannelXml("一", server_.Url("/feed.xml")) + ChannelXml("a<b", "http://h/2") +
             ChannelXml("三", "http://h/3"));
  WriteFileBytes(ChannelTreePath(), damaged);
  WriteFileBytes(io_.File("subs.opml"),
                 "<opml version='2.0'><body><outline text='c' xmlUrl='http://c/'/></body></opml>");
  const std::string message = AnsiToUtf8(store_texts::ChannelTreeDamaged(ChannelTreePath()));
  const std::vector<std::vector<std::string>> commands = {
      {"list"},
      {"update"},
      {"add", server_.Url("/feed.xml") + "?new"},
      {"remove", "0"},
      {"rename", "0", "新名"},
      {"search", "i"},
      {"import-opml", io_.File("subs.opml")},
      {"export-opml"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    const CliRun run = Cli(args);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err.rfind(message, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFileBytes(ChannelTreePath()), damaged);
    EXPECT_TRUE(FilesStartingWith(ChannelTreePath() + ".").empty());
  }
  EXPECT_EQ(server_.Hits("/feed.xml"), 0);  // not even fetched
  EXPECT_FALSE(FileExists(DataFilePath(server_.Url("/feed.xml"))));
}

// A name in GBK is read as the name it is, and the file is no damage to the tool.
TEST_F(TreeFileCliTest, ANameInAnotherEncodingIsTaken) {
  WriteFileBytes(ChannelTreePath(), Config(ChannelXml(Utf8ToAnsi("科技博客", true), "http://h/1") +
                                           ChannelXml("二", "http://h/2")));
  const CliRun run = Cli({"list"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "[+] 组\n  科技博客(0/0)\thttp://h/1\n  二(0/0)\thttp://h/2\n");
}

TEST_F(TreeFileCliTest, NewNamesWithControlCharactersAreRefused) {
  WriteFileBytes(ChannelTreePath(), Config(ChannelXml("一", "http://h/1")));
  const std::string before = ReadFileBytes(ChannelTreePath());
  const std::string message = AnsiToUtf8(store_texts::NameHasControlChars()) + "\n";
  const struct {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"rename", "0", "两\n行"}, 1},
      {{"rename", "0", "制表\t符"}, 1},
      {{"add", server_.Url("/feed.xml"), "--name", "两\n行"}, 2},
      {{"add", server_.Url("/feed.xml"), "--group", "组\x1b"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(ReadFileBytes(ChannelTreePath()), before);
  }
  EXPECT_EQ(server_.Hits("/feed.xml"), 0);
}

// Names stored before (or by another program) stay on their line and in their column.
TEST_F(TreeFileCliTest, StoredControlCharactersAreEscapedInLineOutput) {
  const std::string url = server_.Url("/feed.xml");
  WriteFileBytes(ChannelTreePath(),
                 "<?xml version=\"1.0\"?><config><tree><folder name=\"组&#10;二\" open=\"1\">" +
                     ChannelXml("a&#9;b\\c&#10;d", url) + "</folder></tree></config>");
  const CliRun list = Cli({"list"});
  ASSERT_EQ(list.code, 0) << list.err;
  EXPECT_EQ(list.out, "[+] 组\\n二\n  a\\tb\\\\c\\nd(0/0)\t" + url + "\n");

  const CliRun update = Cli({"update"});
  ASSERT_EQ(update.code, 0) << update.err;
  const CliRun search = Cli({"search", "新闻", "--all"});
  ASSERT_EQ(search.code, 0) << search.err;
  // channel, time, title, link: four fields on one line; the title's own tab is escaped.
  ASSERT_EQ(std::count(search.out.begin(), search.out.end(), '\n'), 1);
  ASSERT_EQ(std::count(search.out.begin(), search.out.end(), '\t'), 3);
  EXPECT_EQ(search.out.rfind("a\\tb\\\\c\\nd\t", 0), 0u) << search.out;
  EXPECT_NE(search.out.find("\t新闻\\t一\t"), std::string::npos) << search.out;
}

// A command that writes a data file without reading it keeps one that does not read whole.
TEST_F(TreeFileCliTest, ParseSaveKeepsAnUnreadableDataFileBesideItself) {
  const std::string url = "http://h/feed.xml";
  EnsureDirectory(GetDataDir());
  WriteFileBytes(DataFilePath(url), "\x1DMorv Gleanpost RssDoc Ver:1.0\x10http://h/feed");
  WriteFileBytes(io_.File("feed.xml"),
                 "<?xml version=\"1.0\"?><rss><channel><title>t</title><item><link>http://x/1"
                 "</link></item></channel></rss>");
  const CliRun run = Cli({"parse", io_.File("feed.xml"), "--url", url, "--save"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> kept = FilesStartingWith(DataFilePath(url) + ".damaged-");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadFileBytes(kept[0]), "\x1DMorv Gleanpost RssDoc Ver:1.0\x10http://h/feed");
  EXPECT_NE(run.err.find(kept[0]), std::string::npos) << run.err;
  // A file that reads whole is simply replaced, as before.
  ASSERT_EQ(Cli({"parse", io_.File("feed.xml"), "--url", url, "--save"}).code, 0);
  EXPECT_EQ(FilesStartingWith(DataFilePath(url) + ".damaged-").size(), 1u);
}

}  // namespace
