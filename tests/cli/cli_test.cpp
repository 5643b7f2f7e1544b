// gleanpost-cli seen from outside: its output, exit codes and files.

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/reader_lock.h"
#include "store/data_file_name.h"
#include "support/cli_runner.h"
#include "support/data_file_bytes.h"
#include "support/env_guard.h"
#include "support/fixtures.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace {

// Runs the command-line tool as a child process through the shell and compares its exit code,
// standard output, standard error and the files it leaves with fixed expectations. Each test has
// its own state folder, passed with --home, so the commands of one test build on each other's
// files. When a command needs a web server or a running reader, the test plays that part in this
// process while the child runs. The expected exit codes are 0 for success, 1 for work that failed
// and 2 for a command line that is refused.
class CliTest : public ::testing::Test {
 protected:
  // Runs the tool with the test's own state folder.
  CliRun Cli(const std::vector<std::string>& args, const std::string& input = "") {
    // std::system hands the line to a shell, so the path and each argument are quoted separately
    // to arrive as single words.
    std::string command = ShellQuote(GP_CLI_PATH) + " --home " + ShellQuote(home_.Path());
    for (const std::string& arg : args)
      command += " " + ShellQuote(arg);
    // Written even when empty, so a command that reads standard input meets the end of a file
    // instead of waiting on the terminal.
    WriteFileBytes(io_.File("in"), input);
    // The redirections truncate out and err on each run, which is why the results are copied into
    // the CliRun before the next one.
    command += " <" + ShellQuote(io_.File("in")) + " >" + ShellQuote(io_.File("out")) + " 2>" +
               ShellQuote(io_.File("err"));
    CliRun run;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. Anything but a normal exit becomes -1,
    // which no test expects.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileBytes(io_.File("out"));
    run.err = ReadFileBytes(io_.File("err"));
    return run;
  }

  // The data file of a channel in the test's state folder.
  std::string DataFileOf(const std::string& url) const {
    // The name is made in the code page, while the path used here is UTF-8.
    return home_.File("Data/" + AnsiToUtf8(MakeDataFileName(url)));
  }

  TempDir home_;
  // Holds the redirected streams and input files, apart from home_ so that they never mix with the
  // state files.
  TempDir io_;
};

TEST_F(CliTest, ParsePrintsTheDocumentInUtf8) {
  const CliRun run = Cli({"parse", std::string(GP_FIXTURES_DIR) + "/gb2312_declared_gbk_titles.xml",
                          "--url", "http://example.com/新闻.xml", "--limit", "5"});
  // Asserted, because parsing the empty output of a failed run would throw and hide the tool's own
  // error text.
  ASSERT_EQ(run.code, 0) << run.err;
  // The JSON library rejects text that is not valid UTF-8, so a successful parse already checks
  // the encoding of the output.
  const auto doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["url"], "http://example.com/新闻.xml");
  EXPECT_EQ(doc["maxItems"], 5);
  EXPECT_EQ(doc["info"]["title"], "中文频道");
  EXPECT_EQ(doc["info"]["reserved"], "");
  // doc is const, and the library's const operator[] does not check for a missing element, so the
  // size must be certain before items[0] is read.
  ASSERT_EQ(doc["items"].size(), 1u);
  EXPECT_EQ(doc["items"][0]["title"], "第一条新闻");
  EXPECT_EQ(doc["items"][0]["read"], 0);
  EXPECT_EQ(doc["items"][0]["linkHash"], -1069894451);
  EXPECT_EQ(doc["items"][0].size(), 15u);  // the ten fields and the five extensions
  // Exact key counts make an added or dropped field fail here even if no line names it.
  EXPECT_EQ(doc["info"].size(), 16u);
}

TEST_F(CliTest, ParseReadsStandardInputAndReportsErrors) {
  const CliRun ok = Cli({"parse", "-"}, Fixture("image_before_items.xml"));
  ASSERT_EQ(ok.code, 0) << ok.err;
  // Without --limit the document carries the largest 32-bit signed integer as its bound.
  EXPECT_EQ(nlohmann::json::parse(ok.out)["maxItems"], 2147483647);

  const CliRun bad = Cli({"parse", "-"}, "<html></html>");
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err, "不是有效RSS文件格式。\n");
  // A failed parse puts nothing on standard output, so a program reading the pipe never gets part
  // of a document.
  EXPECT_EQ(bad.out, "");
}

TEST_F(CliTest, ParseSaveWritesTheDataFileThatDumpReads) {
  const CliRun saved = Cli({"parse", std::string(GP_FIXTURES_DIR) + "/image_before_items.xml",
                            "--url", "http://example.com/rss.xml", "--save"});
  ASSERT_EQ(saved.code, 0) << saved.err;
  const std::string file = DataFileOf("http://example.com/rss.xml");
  ASSERT_TRUE(!ReadFileBytes(file).empty());

  const CliRun dumped = Cli({"dump", file});
  ASSERT_EQ(dumped.code, 0) << dumped.err;
  // Reading a copy elsewhere leaves nothing beside it.
  TempDir elsewhere;
  WriteFileBytes(elsewhere.File("copy"), ReadFileBytes(file));
  EXPECT_EQ(Cli({"dump", elsewhere.File("copy")}).code, 0);
  EXPECT_FALSE(FileExists(elsewhere.File(".lock")));
  auto parsed = nlohmann::json::parse(saved.out);
  // Set to the value expected from dump, so that the comparison covers all the other fields
  // whatever bound parse printed.
  parsed["maxItems"] = 2147483647;
  EXPECT_EQ(nlohmann::json::parse(dumped.out), parsed);

  const CliRun loaded = Cli({"load", "http://example.com/rss.xml", "--limit", "2"});
  ASSERT_EQ(loaded.code, 0) << loaded.err;
  // The limit of 2 does not trim a document that is already stored.
  EXPECT_EQ(nlohmann::json::parse(loaded.out)["items"].size(), 4u);  // the file holds 4
}

TEST_F(CliTest, ParseSaveWithoutAddressFails) {
  const CliRun run = Cli({"parse", "-", "--save"}, Fixture("image_before_items.xml"));
  // Exit code 1, not 2: parse without --url is a valid command, and it is the save that fails for
  // want of an address to name the file by.
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "文件名为空\n");
}

TEST_F(CliTest, DumpOfABrokenFileShowsWhatWasRead) {
  Cli({"parse", std::string(GP_FIXTURES_DIR) + "/image_before_items.xml", "--url", "http://a/b",
       "--save"});
  const std::string file = DataFileOf("http://a/b");
  const std::string bytes = ReadFileBytes(file);
  // The cut copy replaces the stored file. dump must then do both: report the failure, and still
  // print a complete JSON document with three of the fixture's four items.
  WriteFileBytes(file, CutInsideTheItems(bytes, 2));
  const CliRun run = Cli({"dump", file});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "读取文件失败！\n");
  const auto doc = nlohmann::json::parse(run.out);
  EXPECT_EQ(doc["url"], "http://a/b");
  EXPECT_EQ(doc["items"].size(), 3u);
}

TEST_F(CliTest, FilesThatCannotBeReadAreReported) {
  const CliRun parse = Cli({"parse", home_.File("missing.xml")});
  EXPECT_EQ(parse.code, 1);
  // Only the file's name is required in the message, so its other words may change.
  EXPECT_NE(parse.err.find("missing.xml"), std::string::npos);
  const CliRun dump = Cli({"dump", home_.File("missing")});
  EXPECT_EQ(dump.code, 1);
  EXPECT_EQ(dump.out, "");
}

TEST_F(CliTest, DownloadBoundIsAnOption) {
  HttpTestServer server;
  HttpTestServer::Response r;
  // 2 MB lies between the two bounds below: a bound of 1 makes the fetch fail, and a bound of 3
  // lets the whole body through.
  r.body = std::string(2 * 1024 * 1024, 'x');
  server.Serve("/big", r);
  EXPECT_EQ(Cli({"--max-download-mb", "1", "fetch", server.Url("/big")}).code, 1);
  EXPECT_EQ(Cli({"--max-download-mb", "3", "fetch", server.Url("/big")}).out.size(), r.body.size());
}

TEST_F(CliTest, SmallCommandsPrintTheirValue) {
  // linkhash agrees with h = h * 31 + byte from 0: "abc" gives 97, then 97 * 31 + 98 = 3105, then
  // 3105 * 31 + 99 = 96354. The bytes count as signed, so 你好, C4 E3 BA C3 in the code page, adds
  // -60, -29, -70 and -61 and ends at -1817560. The two 新闻 addresses differ only in the final
  // slash; their names share the readable part and differ in the suffix, so they get separate data
  // files.
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"datafile-name", "http://photo.example.com/feed.html"}, "otoexamplecomfeedht-50409bea\n"},
      {{"datafile-name", "http://example.com/新闻/"}, "examplecom新闻-d4b08dbb\n"},
      {{"datafile-name", "http://example.com/新闻"}, "examplecom新闻-c17f7c16\n"},
      {{"linkhash", "abc"}, "96354\n"},
      {{"linkhash", "你好"}, "-1817560\n"},           // hashed as code-page bytes
      {{"format-time", "yesterday"}, "yesterday\n"},  // no date: as the feed wrote it
      {{"format-time", "2004/12/02 18:20"}, "2004/12/02 18:20\n"},
  };
  for (const Case& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.code, 0) << c.args[0];
    EXPECT_EQ(run.out, c.out) << c.args[0];
  }
}

TEST_F(CliTest, FetchWritesTheBodyAndItsProgress) {
  HttpTestServer server;
  HttpTestServer::Response r;
  r.body = std::string(3000, 'x');
  r.blockSize = 1024;
  server.Serve("/f", r);
  const CliRun run = Cli({"fetch", server.Url("/f")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, r.body);
  // Whole percentages rounded down after each block: 1024 / 3000 is 34, 2048 / 3000 is 68, and the
  // last block completes 100. They go to standard error, so standard output holds the body alone.
  EXPECT_EQ(run.err, "34\n68\n100\n");

  // The .invalid top-level domain is reserved and never resolves, so this fails without depending
  // on a real host.
  const CliRun failed = Cli({"fetch", "http://no-such-host.invalid/"});
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.out, "");
}

TEST_F(CliTest, ListPrintsTheTreeFromTheTreeFile) {
  // The last channel has neither a name nor counts, and the inner folder is empty, to show what
  // list prints for absent values.
  WriteFileBytes(home_.File("config.xml"),
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><tree>"
                 "<folder name=\"科技\" open=\"1\"><channel><name>新闻</name>"
                 "<link>http://a/rss</link><AllNewsNum>25</AllNewsNum>"
                 "<UnReadNewsNum>3</UnReadNewsNum></channel>"
                 "<folder name=\"深\" open=\"0\"/></folder>"
                 "<channel><link>http://top/</link></channel></tree></config>");
  const CliRun run = Cli({"list"});
  ASSERT_EQ(run.code, 0) << run.err;
  // An open folder shows [+] and a closed one [-], each level indents by two spaces, and the
  // counts read unread/all, here 3/25. A missing name prints as nothing and missing counts as 0.
  EXPECT_EQ(run.out, "[+] 科技\n  新闻(3/25)\thttp://a/rss\n  [-] 深\n(0/0)\thttp://top/\n");
  EXPECT_EQ(Cli({"list"}).code, 0);
  EXPECT_EQ(Cli({"list", "extra"}).code, 2);
}

// update prints each message of the worker and leaves config.xml's counts equal to the data
// files, written once; while a reader holds the state folder, config.xml is left to it.
TEST_F(CliTest, UpdatePrintsEveryMessageAndWritesTheCounts) {
  HttpTestServer server;
  HttpTestServer::Response feed;
  feed.body = Fixture("image_before_items.xml");
  server.Serve("/a.xml", feed);
  const std::string config =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><tree><folder name=\"g\" open=\"1\">"
      "<channel><name>好</name><link>" +
      server.Url("/a.xml") +
      "</link></channel>"
      "<channel><name>坏</name><link>http://no-such-host.invalid/</link></channel>"
      "</folder></tree></config>";
  WriteFileBytes(home_.File("config.xml"), config);

  {
    // The lock is held by this process only until the block ends; the updates after it need the
    // folder free to write config.xml.
    ReaderLock reader;
    ASSERT_TRUE(reader.Acquire(home_.Path()));
    const CliRun held = Cli({"update", "--channel", "0"});
    EXPECT_EQ(held.code, 0) << held.err;
    // The update itself succeeds, yet the tree file stays the same byte for byte.
    EXPECT_EQ(ReadFileBytes(home_.File("config.xml")), config);
  }

  const CliRun all = Cli({"update"});
  EXPECT_EQ(all.code, 1);  // one channel failed
  // Each channel's lines together, the channels in the order their downloads ended.
  const std::string good = "1125 0 0\n1126 " + server.Url("/a.xml") + " 4 4\n1127 0\n1125 0 1\n";
  const std::string bad = "1125 1 0\n1132 更新频道\"坏\"失败！请查看网络连接稍后再试。\n1125 1 1\n";
  // Only whole blocks may change places. 1129 comes once, after both channels are done.
  EXPECT_TRUE(all.out == good + bad + "1129\n" || all.out == bad + good + "1129\n") << all.out;
  EXPECT_FALSE(ReadFileBytes(DataFileOf(server.Url("/a.xml"))).empty());
  // The tree file was written without counts, so 4/4 can only come from the update. The failed
  // channel stays at 0/0.
  EXPECT_EQ(Cli({"list"}).out, "[+] g\n  好(4/4)\t" + server.Url("/a.xml") +
                                   "\n  坏(0/0)\thttp://no-such-host.invalid/\n");

  const CliRun one = Cli({"update", "--channel", "0"});
  EXPECT_EQ(one.code, 0);
  // The same feed has now been downloaded again and the line still says 4 4: items already stored
  // are not added a second time.
  EXPECT_EQ(one.out, "1125 0 0\n1126 " + server.Url("/a.xml") + " 4 4\n1127 0\n1125 0 1\n1129\n");
  // The tree has channels 0 and 1, so 2 is an index just past the end and counts as a wrong
  // command line, not as a failed update.
  EXPECT_EQ(Cli({"update", "--channel", "2"}).code, 2);
}

TEST_F(CliTest, UpdateReadsAnUndeclaredFeedInTheServersCharset) {
  HttpTestServer server;
  HttpTestServer::Response feed;
  feed.body = Fixture("big5_undeclared.xml");
  feed.headers = {{"Content-Type", "text/xml; charset=big5"}};
  server.Serve("/big5.xml", feed);
  WriteFileBytes(home_.File("config.xml"),
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><tree><channel><name>b</name>"
                 "<link>" +
                     server.Url("/big5.xml") + "</link></channel></tree></config>");
  ASSERT_EQ(Cli({"update"}).code, 0);

  // dump is given no charset, so correct titles here mean that the text was converted before the
  // data file was saved.
  const CliRun dump = Cli({"dump", DataFileOf(server.Url("/big5.xml"))});
  ASSERT_EQ(dump.code, 0) << dump.err;
  const auto doc = nlohmann::json::parse(dump.out);
  EXPECT_EQ(doc["info"]["title"], "繁體中文標題");
  EXPECT_EQ(doc["items"][0]["title"], "繁體中文標題");

  const CliRun fetch = Cli({"fetch", server.Url("/big5.xml"), "--content-type"});
  // Searched for rather than compared whole, since fetch writes its progress to standard error
  // too.
  EXPECT_NE(fetch.err.find("Content-Type: text/xml; charset=big5\n"), std::string::npos);
}

TEST_F(CliTest, ParseTakesTheCharsetAServerWouldSend) {
  const std::string file = std::string(GP_FIXTURES_DIR) + "/big5_undeclared.xml";
  // The charset name is given here with a capital letter, while the server test sends it in lower
  // case; both must be understood.
  const CliRun run = Cli({"parse", file, "--charset", "Big5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["info"]["title"], "繁體中文標題");
  EXPECT_EQ(Cli({"parse", file, "--charset"}).code, 2);
}

TEST_F(CliTest, WrongCommandLinesExitWithTwo) {
  // The first entry is a run with no command at all. The type is spelled out because a loop cannot
  // deduce it from nested braces.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"nonsense"},
                                             {"parse"},
                                             {"parse", "-", "--limit", "many"},
                                             {"linkhash"},
                                             {"--max-download-mb", "0", "fetch", "http://x/"},
                                             {"--max-download-mb", "lots", "fetch", "http://x/"},
                                             {"--unknown", "x", "list"},
                                             {"update", "--channel"}}) {
    // The entry without arguments has no args[0] to name in the failure text.
    EXPECT_EQ(Cli(args).code, 2) << (args.empty() ? "" : args[0]);
  }
  const CliRun help = Cli({"--help"});
  // Asking for help is not an error: it exits 0 and prints to standard output.
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("parse FILE"), std::string::npos);
}

// OPML through the tool: the settings' interval and limit from the reader's profile file, the
// reader's lock respected, and an export that imports into another state folder as the same tree.
TEST_F(CliTest, OpmlImportAndExport) {
  TempDir config;
  // The child inherits this variable, so it reads the profile written below and not the one of the
  // user running the tests. It must stay set for every run in this test.
  EnvGuard xdg("XDG_CONFIG_HOME", config.Path());
  EnsureDirectory(config.File("Morv"));
  WriteFileBytes(config.File("Morv/Gleanpost.conf"), "[Config]\nTTU=30\nMaxSave=120\n");
  const std::string opml =
      "<opml version='2.0'><body><outline text='a' xmlUrl='http://a.example/'/>"
      "<outline text='组'><outline text='b' xmlUrl='http://b.example/'/>"
      "<outline text='again' xmlUrl='http://a.example/'/></outline></body></opml>";
  WriteFileBytes(io_.File("subs.opml"), opml);

  {
    ReaderLock reader;  // a reader runs on this state folder
    ASSERT_TRUE(reader.Acquire(home_.Path()));
    const CliRun refused = Cli({"import-opml", io_.File("subs.opml")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("阅读器正在运行"), std::string::npos);
    // The refusal comes before anything is written; the same command succeeds once the lock is
    // gone.
    EXPECT_FALSE(FileExists(home_.File("config.xml")));
  }
  const CliRun imported = Cli({"import-opml", io_.File("subs.opml")});
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(imported.out, "导入频道 2 个，跳过重复 1 个，新建频道组 2 个。\n");
  // Kept as the reference for the byte comparisons that follow.
  const std::string config_xml = ReadFileBytes(home_.File("config.xml"));
  EXPECT_NE(config_xml.find("<TTU>30</TTU>"), std::string::npos);
  EXPECT_NE(config_xml.find("<MaxNewsNum>120</MaxNewsNum>"), std::string::npos);

  const CliRun exported = Cli({"export-opml"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  ASSERT_EQ(Cli({"export-opml", io_.File("out.opml")}).code, 0);
  // With a file name the export writes the same bytes that it otherwise prints.
  EXPECT_EQ(ReadFileBytes(io_.File("out.opml")), exported.out);
  TempDir other;
  // Built by hand because Cli is tied to home_, and this import needs a second, empty state
  // folder.
  const std::string command = std::string(GP_CLI_PATH) + " --home " + other.Path() +
                              " import-opml " + io_.File("out.opml") + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFileBytes(other.File("config.xml")), config_xml);

  WriteFileBytes(io_.File("broken.opml"), "<opml><body><outline");
  const CliRun broken = Cli({"import-opml", io_.File("broken.opml")});
  EXPECT_EQ(broken.code, 1);
  EXPECT_EQ(broken.err, "不是有效的OPML文件。\n");
  // An import that cannot be parsed leaves the existing tree untouched.
  EXPECT_EQ(ReadFileBytes(home_.File("config.xml")), config_xml);
  EXPECT_EQ(Cli({"import-opml"}).code, 2);
}

}  // namespace
