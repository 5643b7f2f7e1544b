// gleanpost-cli search seen from outside: its rows against the engine's for the same state
// folder, its checks, and the limit's warning.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "search/search_engine.h"
#include "store/channel_tree.h"
#include "store/rss_doc.h"
#include "support/cli_runner.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace {

// Runs the tool's search command as a child process and compares its rows with those RunSearch
// returns in this process for the same channels. SetUp saves the tree and the data files under
// home_ and keeps the same entries in tree_, so the child reads the state from disk while the
// engine gets the entries from memory. Names and titles are stored in the code page, and the
// engine's lines are turned into UTF-8 before the comparison. Two parameterized suites run tables
// of queries and of refused command lines, and the last test covers the limit on the number of
// rows.
std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

class SearchCliTest : public ::testing::Test {
 protected:
  // 新闻 holds 要闻 (0), 科技 (1) and the group 旧闻 with 存档 (2); 博客 holds 博客 (3).
  void SetUp() override {
    // Must come first: the data folder and the saves below are resolved in this process through
    // the override, while the child learns the folder from --home.
    SetAppDirOverride(home_.Path());
    ASSERT_TRUE(EnsureDirectory(GetDataDir()));
    // The titles mix upper and lower case, and some dates cannot be read ("yesterday" and an empty
    // one); the keyword and date queries below depend on both.
    ChannelTreeNode& news = tree_.AddGroup(Cp("新闻"), true);
    AddChannel("要闻",
               {{"RSS 新闻一", "Thu, 02 Dec 2004 10:00:00"},
                {"天气", "Fri, 03 Dec 2004 10:00:00"},
                {"rss 新闻二", "yesterday"}},
               &news);
    AddChannel("科技", {{"新闻 Rss", "Fri, 10 Dec 2004 12:00:00"}, {"芯片", ""}}, &news);
    ChannelTreeNode& old = tree_.AddGroup(Cp("旧闻"), false, &news);
    AddChannel("存档", {{"旧新闻", "Wed, 01 Dec 2004 08:00:00"}}, &old);
    // Adding a top-level group moves the existing ones, so news and old must not be used after
    // this line. Both are filled before it.
    ChannelTreeNode& blogs = tree_.AddGroup(Cp("博客"), false);
    AddChannel("博客", {{"博客新闻", "Thu, 02 Dec 2004 23:30:00 GMT"}}, &blogs);
    ASSERT_TRUE(SaveChannelTree(tree_, ChannelTreePath()));
  }
  // The override belongs to the process, not to the fixture, and would otherwise still name home_
  // after that folder's test is over.
  void TearDown() override { SetAppDirOverride(std::string()); }

  void AddChannel(const std::string& name, const std::vector<std::vector<std::string>>& items,
                  ChannelTreeNode* group) {
    ChannelEntry entry;
    entry.strName = Cp(name);
    // Taken before the entry is added, so the number in the address equals the channel's index:
    // the first channel is 0.xml and 博客 is 3.xml.
    entry.strLink = "http://example.com/" + std::to_string(tree_.entries.size()) + ".xml";
    CRssDoc doc;
    doc.m_strUrl = entry.strLink;
    for (size_t i = 0; i < items.size(); ++i) {
      RssItem item;
      item.m_strTitle = Cp(items[i][0]);
      item.m_strPubDate = items[i][1];
      // The position after # gives each item of a channel its own link.
      item.m_strLink = entry.strLink + "#" + std::to_string(i);
      doc.AddItem(item);
    }
    // An assertion returns from this helper only. After a failed save the channel is left out of
    // the tree and SetUp goes on, with the failure recorded.
    ASSERT_EQ(doc.Save(), "");
    tree_.AddChannel(entry, group);
  }

  CliRun Cli(const std::vector<std::string>& args) {
    std::string command =
        ShellQuote(GP_CLI_PATH) + " --home " + ShellQuote(home_.Path()) + " search";
    for (const std::string& arg : args)
      command += " " + ShellQuote(arg);
    // As the shell opens both files anew, each run replaces the output of the one before.
    command += " >" + ShellQuote(io_.File("out")) + " 2>" + ShellQuote(io_.File("err"));
    CliRun run;
    const int status = std::system(command.c_str());
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileBytes(io_.File("out"));
    run.err = ReadFileBytes(io_.File("err"));
    return run;
  }

  // The lines the engine's rows make for these values.
  std::string EngineLines(const SearchValues& values, const std::vector<int>& chosen) {
    // The pieces are joined in the code page and converted as one line, in the tool's column
    // order: channel, time, title, link.
    std::string lines;
    for (const SearchRow& row : RunSearch(tree_.entries, values, chosen).rows)
      lines += AnsiToUtf8(row.strChannel + "\t" + row.strTime + "\t" + row.item.m_strTitle + "\t" +
                          row.item.m_strLink) +
               "\n";
    return lines;
  }

  static std::time_t Day(int year, int month, int day) {
    std::time_t value = 0;
    // EXPECT, because the fatal assertions of gtest cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(LocalDayValue({year, month, day}, value));
    return value;
  }

  // Day bounds and printed times are local, so a fixed zone keeps the expected rows the same on
  // every machine.
  TzGuard tz_{"Asia/Shanghai"};  // inherited by the tool
  TempDir home_;
  TempDir io_;
  ChannelTree tree_;
};

// One query written twice: args for the tool, and the remaining values for the engine. rows is a
// count worked out by hand, so a case cannot pass merely because both sides return the same wrong
// rows.
struct QueryCase {
  const char* name;
  std::vector<std::string> args;
  std::string keyword;  // the engine's values, UTF-8
  int scope;
  CalendarDay start;  // year 0: none
  CalendarDay end;
  // Indexes into the tree's entries for scope 0; the cases with scope 1, which stand for --all,
  // leave it empty.
  std::vector<int> chosen;
  int rows;
};

// gtest finds this by argument lookup and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class SearchCliQueryTest : public SearchCliTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(SearchCliQueryTest, PrintsTheEnginesRows) {
  const QueryCase& c = GetParam();
  SearchValues values;
  // Converted because the stored titles it is matched against are in the code page.
  values.strKeyword = Cp(c.keyword);
  values.nScope = c.scope;
  values.timeStart = c.start.year ? Day(c.start.year, c.start.month, c.start.day) : 0;
  values.timeEnd = c.end.year ? Day(c.end.year, c.end.month, c.end.day) : 0;
  const std::string expected = EngineLines(values, c.chosen);
  const CliRun run = Cli(c.args);
  ASSERT_EQ(run.code, 0) << run.err;
  // None of these queries reaches the limit, so no warning may appear.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(static_cast<int>(std::count(run.out.begin(), run.out.end(), '\n')), c.rows);
}

// --from 2004-12-03 finds 天气, 新闻 Rss and 博客新闻, whose GMT time falls on 3 December in the fixed
// zone; items with unreadable dates are left out. With --to 2004-12-01 alone those two do match,
// and 旧新闻 makes three. The swapped range gives four, as the end day counts in full: the item at
// noon on 10 December is included. The names end up in gtest's test names, so they must be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Search, SearchCliQueryTest,
    ::testing::Values(
        QueryCase{"AllChannels", {"新闻", "--all"}, "新闻", 1, {}, {}, {}, 5},
        QueryCase{"FoldedKeyword", {"  RSS ", "--all"}, "rss", 1, {}, {}, {}, 3},
        // The group's own channels only: 存档 sits in a group inside it.
        QueryCase{
            "GroupHasItsDirectChannels", {"新闻", "--group", "新闻"}, "新闻", 0, {}, {}, {0, 1}, 3},
        QueryCase{"InnerGroupByName", {"新闻", "--group", "旧闻"}, "新闻", 0, {}, {}, {2}, 1},
        QueryCase{"OneChannel", {"rss", "--channel", "1"}, "rss", 0, {}, {}, {1}, 1},
        QueryCase{"DateAlone", {"--from", "2004-12-03", "--all"}, "", 1, {2004, 12, 3}, {}, {}, 3},
        QueryCase{"EndBeforeStartSwapped",
                  {"--from", "2004-12-10", "--to", "2004-12-02", "--all"},
                  "",
                  1,
                  {2004, 12, 2},
                  {2004, 12, 10},
                  {},
                  4},
        QueryCase{"EndAloneFindsUnreadableDates",
                  {"--to", "2004-12-01", "--all"},
                  "",
                  1,
                  {},
                  {2004, 12, 1},
                  {},
                  3}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

TEST_F(SearchCliTest, LinesNameTheChannelTimeTitleAndLink) {
  const CliRun run = Cli({"博客", "--group", "博客"});
  ASSERT_EQ(run.code, 0) << run.err;
  // 23:30 GMT on 2 December is 07:30 on 3 December in the fixed zone, eight hours ahead.
  EXPECT_EQ(run.out, "博客\t2004/12/03 07:30\t博客新闻\thttp://example.com/3.xml#0\n");
}

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string err;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SearchCliRefusalTest : public SearchCliTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SearchCliRefusalTest, RefusesWithTheFormsMessage) {
  const CliRun run = Cli(GetParam().args);
  // An unknown channel or group also exits with 2 here, whereas mark-read exits with 1 for an
  // unknown group.
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, GetParam().err);
}

// With no arguments both the keyword and the scope are missing, and only the keyword is reported.
// 2004 is a leap year, but 30 February still does not exist. A second scope or a second keyword
// brings the usage line instead of a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Search, SearchCliRefusalTest,
    ::testing::Values(
        RefusalCase{"BlanksOnly", {" \t ", "--all"}, "请输入搜索关键字！\n"},
        RefusalCase{"KeywordCheckedBeforeScope", {}, "请输入搜索关键字！\n"},
        RefusalCase{"NoScopeIsNoChannelChosen", {"新闻"}, "请您选择一个频道！\n"},
        RefusalCase{"UnknownChannel", {"新闻", "--channel", "4"}, "没有这个频道: 4\n"},
        RefusalCase{"UnknownGroup", {"新闻", "--group", "无"}, "没有这个频道组: 无\n"},
        RefusalCase{"DayThatDoesNotExist",
                    {"--from", "2004-02-30", "--all"},
                    "无效的日期 (YYYY-MM-DD, 1970 至 2038 年)\n"},
        RefusalCase{"DayBefore1970",
                    {"--to", "1969-12-31", "--all"},
                    "无效的日期 (YYYY-MM-DD, 1970 至 2038 年)\n"},
        RefusalCase{"TwoScopes",
                    {"x", "--all", "--channel", "0"},
                    "用法: gleanpost-cli search [KEYWORD] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
                    "[--channel INDEX | --group NAME | --all]\n"},
        RefusalCase{"TwoKeywords",
                    {"a", "b", "--all"},
                    "用法: gleanpost-cli search [KEYWORD] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
                    "[--channel INDEX | --group NAME | --all]\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(SearchCliTest, WarningOnStandardErrorForAllChannelsOnly) {
  ChannelTree tree;
  ChannelTreeNode& group = tree.AddGroup("g", true);
  // 700 rows are below the limit of 1000, 700 + 500 pass it, and the last 3 show whether the
  // search went on after that.
  for (int count : {700, 500, 3}) {
    ChannelEntry entry;
    entry.strName = "c" + std::to_string(count);
    entry.strLink = "http://example.com/many" + std::to_string(count) + ".xml";
    CRssDoc doc;
    doc.m_strUrl = entry.strLink;
    for (int i = 0; i < count; ++i) {
      RssItem item;
      item.m_strTitle = "match";
      item.m_strLink = entry.strLink + "#" + std::to_string(i);
      doc.AddItem(item);
    }
    ASSERT_EQ(doc.Save(), "");
    tree.AddChannel(entry, &group);
  }
  // Replaces the tree file from SetUp, so the tool no longer sees the four channels listed there.
  ASSERT_TRUE(SaveChannelTree(tree, ChannelTreePath()));

  const CliRun all = Cli({"match", "--all"});
  ASSERT_EQ(all.code, 0);
  // The limit does not cut a channel short: the one that passes 1000 is still printed in full,
  // giving 1200 rows, and the next channel is not searched.
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 1200);
  EXPECT_EQ(all.out.find("c3\t"), std::string::npos);
  EXPECT_EQ(all.err, "符合要求的条目多于1000条，只返回部分结果。\n");

  const CliRun byGroup = Cli({"match", "--group", "g"});
  ASSERT_EQ(byGroup.code, 0);
  // A search by group has no such limit: 700 + 500 + 3 rows and no warning.
  EXPECT_EQ(std::count(byGroup.out.begin(), byGroup.out.end(), '\n'), 1203);
  EXPECT_EQ(byGroup.err, "");
}

}  // namespace
