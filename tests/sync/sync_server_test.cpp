// The sync against a real Tiny Tiny RSS (tests/sync/ttrss_server): the server's tree in ours,
// its articles as items, the changes made there followed and the ones made here kept, and the
// tool's account and sync commands.

#include <map>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/temp_dir.h"
#include "sync/ttrss_test_server.h"

namespace {

// Turns a UTF-8 literal into the ANSI code page in which the tree and the items hold their text. A
// comparison with a stored name or link needs this on the literal, or AnsiToUtf8 on the stored
// side; comparing the two encodings directly fails as soon as a character is not ASCII.
std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

// Looks at one level only and takes the first group of that name, which must already be in the
// code page. The pointer leads into `nodes`, so the caller has to keep the ChannelTree in a local
// for as long as it uses the result. nullptr is an answer too: a test uses it to show that a
// category has disappeared.
const ChannelTreeNode* Group(const std::vector<ChannelTreeNode>& nodes, const std::string& name) {
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup && node.name == name) return &node;
  }
  return nullptr;
}

// The names of the channels directly in `nodes`.
std::vector<std::string> ChannelNames(const std::vector<ChannelTreeNode>& nodes,
                                      const ChannelEntries& entries) {
  std::vector<std::string> names;
  for (const ChannelTreeNode& node : nodes) {
    // Groups are passed over, not descended into, so a channel standing at the wrong level is
    // missing from one list and extra in another. `entry` is the channel's index in `entries`.
    if (!node.isGroup)
      names.push_back(AnsiToUtf8(entries[static_cast<size_t>(node.entry)].strName));
  }
  return names;
}

// A channel's index as `list` and `rename` number them: its place in file order.
int FileIndexIn(const std::vector<ChannelTreeNode>& nodes, const ChannelEntries& entries,
                const std::string& url, int& counted) {
  // Depth first, with `counted` shared by all levels, so the numbering runs on after a group ends.
  // For a folder holding x and y followed by a channel z, x is 0, y is 1 and z is 2; the folder
  // itself takes no number.
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup) {
      const int found = FileIndexIn(node.children, entries, url, counted);
      // 0 is a valid index, so only a negative result means the group lacks the channel; by then
      // `counted` has moved past all the channels in it.
      if (found >= 0) return found;
      continue;
    }
    if (entries[static_cast<size_t>(node.entry)].strLink == url) return counted;
    ++counted;
  }
  return -1;
}

// Takes the address in UTF-8 and gives -1 when no channel has it. Tests ask again with a freshly
// loaded tree before each command, because a sync can add or move channels and so shift the
// numbers.
int FileIndex(const ChannelTree& tree, const std::string& url) {
  int counted = 0;
  return FileIndexIn(tree.roots, tree.entries, Utf8ToAnsi(url, true), counted);
}

// Each test gets a state folder, a profile folder and a server user of its own, so feeds and flags
// of one test cannot show up in another. Changes here go through the tool's commands, changes
// there through Phone or SQL, and the results are read from the files and the database.
// ttrss::Update has to come before the Sync that is to bring a feed's articles.
class SyncServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so no user is made and the test body does not run;
    // TearDown still does.
    if (!ttrss::Available()) GTEST_SKIP() << "needs tests/sync/ttrss_server exec";
    // DataFilePath, called by Stored in the test itself, has to lead into the same folder that the
    // tool is given as its state folder.
    SetAppDirOverride(home_.Path());
    user_ = ttrss::AddUser();
  }
  // The override is not part of the fixture, so it has to be taken back here, before home_ is
  // destroyed and the next test begins.
  void TearDown() override { SetAppDirOverride(""); }

  // `input` is the tool's standard input. Passwords go in there, one to a line, and not among the
  // arguments.
  CliRun Cli(const std::vector<std::string>& args, const std::string& input = std::string()) {
    return RunCli(home_.Path(), config_.Path(), args, input);
  }
  // The ASSERT leaves only this helper, not the test that called it: after a failure the test runs
  // on without an account, and its later checks fail as well.
  void SetAccount() {
    const CliRun run =
        Cli({"account", "set", ttrss::Url(), user_.login, "--insecure"}, user_.password + "\n");
    ASSERT_EQ(run.code, 0) << run.err;
  }
  // EXPECT and not ASSERT, because ASSERT needs a function returning void; the caller gets the run
  // even when it failed, to look at its output.
  CliRun Sync() {
    CliRun run = Cli({"sync"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    return run;
  }
  // Reads the file again at every call, so a tree taken before a command does not show what the
  // command changed.
  ChannelTree Tree() const { return LoadChannelTree(home_.File("config.xml")); }
  // ReadDataFile returns an error text, empty on success. The file's name is derived from the
  // channel's address in the code page, hence Cp before DataFilePath.
  static CRssDoc Stored(const std::string& url) {
    CRssDoc doc;
    EXPECT_EQ(doc.ReadDataFile(DataFilePath(Cp(url))), "");
    return doc;
  }
  // The account's group as the tree stores it. Command arguments such as --group take the same
  // name in UTF-8, so they spell it out instead of calling this.
  static std::string Root() { return Cp("同步：198.51.100.1"); }

  TempDir home_;
  // Apart from home_ so that two state folders can be run on one profile.
  TempDir config_;
  TtRssUser user_;
};

TEST_F(SyncServerTest, ServerTreeBecomesTheAccountsGroupBesideLocalChannels) {
  // A channel of this reader only, there before the account.
  WriteFileBytes(home_.File("config.xml"),
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?><config><tree>"
                 "<folder name=\"我的收藏夹\" open=\"1\"><channel><name>本地</name>"
                 "<link>http://198.51.100.2/local.xml</link></channel></folder></tree></config>");
  const int tech = ttrss::AddCategory(user_, "科技");
  const std::string a = ttrss::PutFeed(
      "tree-a.xml", ttrss::RssFeed("甲频道", {{"甲一", "http://198.51.100.2/ta/1", "", "", ""}}));
  const std::string b = ttrss::PutFeed(
      "tree-b.xml", ttrss::RssFeed("乙频道", {{"乙一", "http://198.51.100.2/tb/1", "", "", ""}}));
  Phone phone(user_);
  // One feed in a category and one in none: the first must end up in the group 科技, the second
  // directly in the account's group.
  const int feedA = phone.Subscribe(a, tech);
  const int feedB = phone.Subscribe(b);
  ttrss::Update(user_);
  SetAccount();
  const CliRun run = Sync();
  EXPECT_NE(run.out.find("新频道 \"甲频道\""), std::string::npos) << run.out;

  const ChannelTree tree = Tree();
  // The local folder and the account's group, side by side; the local one keeps its place in
  // front, and its channel has feed id 0, the mark of a channel that is not synced.
  ASSERT_EQ(tree.roots.size(), 2u);
  EXPECT_EQ(tree.roots[0].name, Cp("我的收藏夹"));
  EXPECT_EQ(tree.entries[0].nSyncFeedId, 0);
  const ChannelTreeNode* root = Group(tree.roots, Root());
  ASSERT_NE(root, nullptr);
  const ChannelTreeNode* group = Group(root->children, Cp("科技"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(ChannelNames(group->children, tree.entries), std::vector<std::string>{"甲频道"});
  EXPECT_EQ(ChannelNames(root->children, tree.entries), std::vector<std::string>{"乙频道"});
  for (const auto& [url, id] : {std::pair{a, feedA}, std::pair{b, feedB}}) {
    // Without this flag a channel missing from the tree would pass, since the checks below would
    // simply not run.
    bool found = false;
    for (const ChannelEntry& e : tree.entries) {
      if (e.strLink != Cp(url)) continue;
      found = true;
      EXPECT_EQ(e.nSyncFeedId, id);
      EXPECT_EQ(e.nAllNewsNum, 1);
      EXPECT_EQ(e.nUnReadNewsNum, 1);
    }
    EXPECT_TRUE(found) << url;
  }
}

TEST_F(SyncServerTest, ArticlesBecomeItemsWithTheirFields) {
  const std::string url = ttrss::PutFeed(
      "items.xml",
      ttrss::RssFeed("条目频道", {{"第一条 AT&T", "http://198.51.100.2/it/1", "<p>正文一</p>",
                                   "zhang@example.org (张三)", "Tue, 22 Dec 2026 10:00:00 +0000"},
                                  {"第二条", "http://198.51.100.2/it/2", "正文二", "",
                                   "Tue, 22 Dec 2026 11:30:00 +0800"}}));
  Phone phone(user_);
  phone.Subscribe(url);
  ttrss::Update(user_);
  SetAccount();
  Sync();

  const CRssDoc doc = Stored(url);
  ASSERT_EQ(doc.GetItemCount(), 2);
  struct Expected {
    const char* link;
    const char* title;
    const char* content;
    const char* pubDate;
  };
  // Dates are expected in GMT whatever offset the feed gave: 11:30 at +0800 is 8 hours less,
  // 03:30. The content is looked for as a part of the description, so the markup around 正文一 does
  // not matter.
  const Expected expected[] = {
      {"http://198.51.100.2/it/1", "第一条 AT&T", "正文一", "Tue, 22 Dec 2026 10:00:00 GMT"},
      {"http://198.51.100.2/it/2", "第二条", "正文二", "Tue, 22 Dec 2026 03:30:00 GMT"},
  };
  for (const Expected& e : expected) {
    const RssItem* item = nullptr;
    // Found by link, so the test does not depend on the order in which the items are stored.
    for (const RssItem& i : doc.m_items) {
      if (i.m_strLink == e.link) item = &i;
    }
    ASSERT_NE(item, nullptr) << e.link;
    EXPECT_EQ(AnsiToUtf8(item->m_strTitle), e.title);
    EXPECT_EQ(item->m_strPubDate, e.pubDate);
    EXPECT_EQ(item->m_bRead, 0);
    // The hash is stored beside the link and has to be the one computed from it; setting the link
    // without the hash would show here.
    EXPECT_EQ(item->m_nLinkHash, LinkHash(item->m_strLink));
    // tt-rss hands its content on as HTML, characters possibly as references.
    const std::string description = AnsiToUtf8(item->m_strDescription);
    // 正 may arrive as itself or as &#27491;, so either the plain text or the sign of a reference
    // is enough.
    EXPECT_TRUE(description.find(e.content) != std::string::npos ||
                description.find("&#") != std::string::npos)
        << description;
  }
  // Only one of the two items has an author; joining both fields finds the name whichever place
  // that item took.
  EXPECT_NE(AnsiToUtf8(doc.m_items[0].m_strAuthor + doc.m_items[1].m_strAuthor).find("张三"),
            std::string::npos);
}

TEST_F(SyncServerTest, SyncWithNothingNewWritesNothingAndAsksLittle) {
  const std::string url = ttrss::PutFeed(
      "quiet.xml", ttrss::RssFeed("静", {{"一", "http://198.51.100.2/q/1", "", "", ""}}));
  Phone(user_).Subscribe(url);
  ttrss::Update(user_);
  SetAccount();
  Sync();
  // Taken after the first sync, which does write: the channel, its item and the sync's state are
  // all there before the quiet sync begins.
  std::map<std::string, std::string> before = FilesUnder(home_.Path());
  const CliRun run = Sync();
  EXPECT_NE(run.out.find("新条目 0 条"), std::string::npos) << run.out;
  // A login, the tree (two), the new articles, the recent reads.
  EXPECT_NE(run.out.find("请求 5 次"), std::string::npos) << run.out;
  std::map<std::string, std::string> after = FilesUnder(home_.Path());
  before.erase("Sync/state.json");  // the time of the last sync
  after.erase("Sync/state.json");
  // The maps hold path and bytes, so a file added, removed or rewritten with other content each
  // makes them differ.
  EXPECT_EQ(before, after);
}

// A damaged state of the sync is a fresh start: everything is taken again, merged by link, and
// the marks made here since stay.
TEST_F(SyncServerTest, DamagedSyncStateStartsOverAndKeepsEverything) {
  const std::string url = ttrss::PutFeed(
      "damaged.xml", ttrss::RssFeed("坏", {{"坏一", "http://198.51.100.2/damaged/1", "", "", ""},
                                           {"坏二", "http://198.51.100.2/damaged/2", "", "", ""}}));
  Phone(user_).Subscribe(url);
  ttrss::Update(user_);
  SetAccount();
  Sync();
  const std::string state = ReadFileBytes(home_.File("Sync/state.json"));
  // Half of the file leaves the JSON cut off in the middle, as an unfinished write would.
  WriteFileBytes(home_.File("Sync/state.json"), state.substr(0, state.size() / 2));
  const CliRun run = Sync();
  EXPECT_NE(run.out.find("同步完成"), std::string::npos) << run.out << run.err;
  const ChannelTree tree = Tree();
  ASSERT_EQ(tree.entries.size(), 1u);
  // Both articles are taken a second time, so items that were not merged would make 4 here.
  EXPECT_EQ(Stored(url).GetItemCount(), 2);
}

TEST_F(SyncServerTest, ChangesMadeOnTheServerAreFollowedAndLocalRenamesStay) {
  const int tech = ttrss::AddCategory(user_, "科技");
  const int old = ttrss::AddCategory(user_, "旧");
  // The file name is part of the article's link, which keeps the links of the five feeds apart;
  // each feed has exactly one article, named after its title.
  auto feed = [](const std::string& name, const std::string& title) {
    return ttrss::PutFeed(
        name,
        ttrss::RssFeed(title, {{title + "一", "http://198.51.100.2/" + name + "/1", "", "", ""}}));
  };
  const std::string a = feed("srv-a.xml", "甲");
  const std::string b = feed("srv-b.xml", "乙");
  const std::string c = feed("srv-c.xml", "丙");
  const std::string d = feed("srv-d.xml", "丁");
  Phone phone(user_);
  const int feedA = phone.Subscribe(a, tech);
  const int feedB = phone.Subscribe(b);
  const int feedC = phone.Subscribe(c);
  const int feedD = phone.Subscribe(d, old);
  ttrss::Update(user_);
  SetAccount();
  Sync();

  // Here: 丁 is renamed. There: 甲 renamed, 乙 moved into 科技, a new empty category, 旧 removed
  // (its feed falls out of it), 丙 unsubscribed, 戊 subscribed.
  const int indexD = FileIndex(Tree(), d);
  // Stops here on -1, which would otherwise go to `rename` as an index.
  ASSERT_GE(indexD, 0);
  // Done before the sync, so that the sync meets a local name, 我的丁, that differs from the server's
  // title 丁 and has to leave it alone, while 甲, not renamed here, takes its new title.
  ASSERT_EQ(Cli({"rename", std::to_string(indexD), "我的丁"}).code, 0);
  ttrss::Sql("update ttrss_feeds set title = '甲（新名）' where id = " + std::to_string(feedA));
  ttrss::Sql("update ttrss_feeds set cat_id = " + std::to_string(tech) +
             " where id = " + std::to_string(feedB));
  ttrss::AddCategory(user_, "生活");
  // The feed is taken out of the category first, so that the row deleted next is one no feed
  // refers to and 丁 stays subscribed.
  ttrss::Sql("update ttrss_feeds set cat_id = null where cat_id = " + std::to_string(old));
  ttrss::Sql("delete from ttrss_feed_categories where id = " + std::to_string(old));
  phone.Call({{"op", "unsubscribeFeed"}, {"feed_id", feedC}});
  const std::string e = feed("srv-e.xml", "戊");
  const int feedE = phone.Subscribe(e);
  // Fetches the article of 戊, subscribed only now; its item count is checked below.
  ttrss::Update(user_);
  const CliRun run = Sync();
  EXPECT_NE(run.out.find("已不在服务器上"), std::string::npos) << run.out;

  // The first pass checks what the sync above did; the sync at the end of that pass has nothing
  // new to bring, and the second pass checks that the tree is still the same.
  for (int pass = 0; pass < 2; ++pass) {
    const ChannelTree tree = Tree();
    const ChannelTreeNode* root = Group(tree.roots, Root());
    ASSERT_NE(root, nullptr);
    const ChannelTreeNode* techGroup = Group(root->children, Cp("科技"));
    ASSERT_NE(techGroup, nullptr);
    // 乙 comes after 甲, which was in the group before it was moved there.
    EXPECT_EQ(ChannelNames(techGroup->children, tree.entries),
              (std::vector<std::string>{"甲（新名）", "乙"}));
    ASSERT_NE(Group(root->children, Cp("生活")), nullptr);
    EXPECT_EQ(Group(root->children, Cp("旧")), nullptr);
    // 丙 stays though its feed is gone, 丁 has come up out of the removed 旧 under its local name,
    // and 戊 is new.
    EXPECT_EQ(ChannelNames(root->children, tree.entries),
              (std::vector<std::string>{"丙", "我的丁", "戊"}));
    for (const ChannelEntry& entry : tree.entries) {
      // A feed lost on the server leaves its id negated in the channel: 12 becomes -12. That keeps
      // it apart both from a live feed and from 0, a local channel.
      const std::map<std::string, int> ids = {{Cp(c), -feedC}, {Cp(d), feedD}, {Cp(e), feedE}};
      const auto id = ids.find(entry.strLink);
      // 甲 and 乙 are not in the map and are passed over. A missing 丙, 丁 or 戊 would go unnoticed in
      // this loop, but the list of names above catches it.
      if (id != ids.end()) {
        EXPECT_EQ(entry.nSyncFeedId, id->second) << entry.strLink;
      }
    }
    // The gone feed's channel keeps its items.
    EXPECT_EQ(Stored(c).GetItemCount(), 1);
    EXPECT_EQ(Stored(e).GetItemCount(), 1);
    Sync();  // and a sync with nothing new there changes none of it
  }
}

// A feed unsubscribed there keeps its starred articles in tt-rss's archive, in no feed: they
// are of no channel here, and the sync goes on without them.
TEST_F(SyncServerTest, ArchivedArticlesOfNoFeedAreLeftAside) {
  const std::string kept = ttrss::PutFeed(
      "kept.xml", ttrss::RssFeed("留", {{"留一", "http://198.51.100.2/kept/1", "", "", ""}}));
  const std::string gone = ttrss::PutFeed(
      "gone.xml", ttrss::RssFeed("去", {{"去一", "http://198.51.100.2/gone/1", "", "", ""}}));
  Phone phone(user_);
  phone.Subscribe(kept);
  const int feed = phone.Subscribe(gone);
  ttrss::Update(user_);
  // The id is asked for, and the star set, while the feed is still subscribed: the star is what
  // keeps the article on the server after the unsubscribing.
  const long long starred = phone.ArticleId("http://198.51.100.2/gone/1");
  phone.Call({{"op", "updateArticle"},
              {"article_ids", std::to_string(starred)},
              {"mode", 1},
              {"field", 0}});
  phone.Call({{"op", "unsubscribeFeed"}, {"feed_id", feed}});
  // Only now, so the feed was never a channel here and its archived article has none to go to.
  SetAccount();
  const CliRun run = Sync();
  // Just the article of 留; the archived one is not counted as new.
  EXPECT_NE(run.out.find("新条目 1 条"), std::string::npos) << run.out;
  EXPECT_EQ(Tree().entries.size(), 1u);
}

// Deleting a synced channel here unsubscribes it there at the next sync, which therefore does
// not bring it back.
TEST_F(SyncServerTest, ChannelDeletedHereIsUnsubscribedThere) {
  const std::string url = ttrss::PutFeed(
      "deleted.xml", ttrss::RssFeed("删", {{"删一", "http://198.51.100.2/deleted/1", "", "", ""}}));
  const int feed = Phone(user_).Subscribe(url);
  ttrss::Update(user_);
  SetAccount();
  Sync();
  const CliRun removed = Cli({"remove", std::to_string(FileIndex(Tree(), url))});
  ASSERT_EQ(removed.code, 0) << removed.err;
  const CliRun run = Sync();
  // The removal was only recorded when it was made; it is the one change waiting, and this sync
  // sends it.
  EXPECT_NE(run.out.find("发送本地更改 1 项"), std::string::npos) << run.out;
  EXPECT_EQ(ttrss::Sql("select count(*) from ttrss_feeds where id = " + std::to_string(feed)), "0");
  EXPECT_EQ(Tree().entries.size(), 0u);
}

TEST_F(SyncServerTest, AccountCommandsKeepThePasswordOffTheirOutput) {
  // One command with its standard input, the exit code it must give and a piece of text that must
  // appear in its output or its error output.
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int code;
    const char* says;
  };
  // The order matters, as each command meets the state the ones before it left. The refused `set`
  // commands must leave no account behind, the one with two lines of input sets the gate's login,
  // the next `set` without --http-user clears it again, and `remove` returns to the beginning. The
  // codes are 0 for done, 1 for refused and 2 for wrong usage.
  const Case cases[] = {
      {{"account", "show"}, "", 0, "没有同步账户"},
      {{"sync"}, "", 1, "没有同步账户"},
      {{"account", "set", "http://rss.example.org/tt-rss/", user_.login},
       user_.password + "\n",
       1,
       "不加密"},
      {{"account", "set", ttrss::Url(), user_.login, "--insecure"},
       "",
       1,
       "没有从标准输入读到密码"},
      {{"account", "set", "ftp://x/", user_.login}, user_.password + "\n", 1, "http://"},
      {{"account", "frob"}, "", 2, "用法"},
      {{"account", "set", ttrss::Url(), user_.login, "--insecure", "--http-user", "gate"},
       user_.password + "\n",
       1,
       "第二行"},
      {{"account", "set", ttrss::Url(), user_.login, "--insecure", "--http-user", "gate"},
       user_.password + "\ngate-pw\n",
       0,
       "已设置同步账户"},
      {{"account", "show"}, "", 0, "HTTP认证: gate"},
      {{"account", "set", ttrss::Url(), user_.login, "--insecure"},
       user_.password + "\n",
       0,
       "已设置"},
      {{"sync"}, "", 0, "同步完成"},
      {{"account", "show"}, "", 0, "HTTP认证: 无"},
      {{"account", "remove"}, "", 0, "本地频道"},
      {{"account", "show"}, "", 0, "没有同步账户"},
  };
  // Gives the `sync` in the table a channel to bring, which the checks after the loop need once
  // the account is removed.
  Phone(user_).Subscribe(ttrss::PutFeed(
      "acct.xml", ttrss::RssFeed("账户", {{"一", "http://198.51.100.2/acct/1", "", "", ""}})));
  ttrss::Update(user_);
  for (const Case& c : cases) {
    const CliRun run = Cli(c.args, c.input);
    const std::string said = run.out + run.err;
    EXPECT_EQ(run.code, c.code) << c.args[0] << " " << c.args.back() << ": " << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // Checked for the refused commands as well, since an error message could repeat what it was
    // given.
    EXPECT_EQ(said.find(user_.password), std::string::npos) << said;
    EXPECT_EQ(said.find("gate-pw"), std::string::npos) << said;
  }
  // Removed: the channel stays as a local one; the sync's files and the passwords are gone.
  const ChannelTree tree = Tree();
  ASSERT_EQ(tree.entries.size(), 1u);
  EXPECT_EQ(tree.entries[0].nSyncFeedId, 0);
  EXPECT_FALSE(FileExists(home_.File("Sync/state.json")));
  EXPECT_FALSE(FileExists(home_.File("secrets")));
  EXPECT_EQ(ReadFileBytes(config_.File("Morv/Gleanpost.conf")).find("Server="), std::string::npos);
}

// Two state folders on one profile file, each with an account of its own: the account belongs
// to its folder (its Sync/ files live there), so setting, syncing and removing one leaves the
// other's alone.
TEST_F(SyncServerTest, EachStateFolderKeepsItsOwnAccount) {
  TempDir otherHome;
  const TtRssUser other = ttrss::AddUser();
  Phone(user_).Subscribe(ttrss::PutFeed(
      "mine.xml", ttrss::RssFeed("我的", {{"一", "http://198.51.100.2/mine/1", "", "", ""}})));
  Phone(other).Subscribe(ttrss::PutFeed(
      "theirs.xml", ttrss::RssFeed("他的", {{"二", "http://198.51.100.2/theirs/1", "", "", ""}})));
  ttrss::Update(user_);
  ttrss::Update(other);
  // The other state folder with the same profile folder as Cli, which is what could mix the two
  // accounts up.
  const auto otherCli = [&](const std::vector<std::string>& args, const std::string& input = "") {
    return RunCli(otherHome.Path(), config_.Path(), args, input);
  };
  SetAccount();
  ASSERT_EQ(
      otherCli({"account", "set", ttrss::Url(), other.login, "--insecure"}, other.password + "\n")
          .code,
      0);
  // Asked only after both accounts are set: if the second had replaced the first in the shared
  // profile, this would show the other user.
  EXPECT_NE(Cli({"account", "show"}).out.find("用户: " + user_.login), std::string::npos);
  EXPECT_NE(otherCli({"account", "show"}).out.find("用户: " + other.login), std::string::npos);

  Sync();
  ASSERT_EQ(otherCli({"sync"}).code, 0);
  const auto names = [](const ChannelTree& tree) {
    std::vector<std::string> all;
    for (const ChannelEntry& e : tree.entries)
      all.push_back(AnsiToUtf8(e.strName));
    return all;
  };
  EXPECT_EQ(names(Tree()), std::vector<std::string>{"我的"});
  // Loaded by its full path, because Tree() and the folder override both lead to home_.
  EXPECT_EQ(names(LoadChannelTree(otherHome.File("config.xml"))), std::vector<std::string>{"他的"});

  ASSERT_EQ(otherCli({"account", "remove"}).code, 0);
  EXPECT_NE(Cli({"account", "show"}).out.find("用户: " + user_.login), std::string::npos);
  EXPECT_NE(otherCli({"account", "show"}).out.find("没有同步账户"), std::string::npos);
  EXPECT_EQ(LoadChannelTree(otherHome.File("config.xml")).entries.at(0).nSyncFeedId, 0);
  // The remaining account must still be able to log in, so removing the other must have left this
  // one's password as well as its settings.
  const CliRun again = Sync();
  EXPECT_NE(again.out.find("同步完成"), std::string::npos) << again.err;
  EXPECT_NE(Tree().entries.at(0).nSyncFeedId, 0);
}

// A channel added here into the account's group (the tool's add, as the wizard does) is
// subscribed there at the next sync and becomes the server's feed where it stands: no second
// channel, no item twice once the server's articles come, and what was read here stays read.
TEST_F(SyncServerTest, ChannelAddedIntoTheAccountsGroupIsSubscribedThere) {
  const int tech = ttrss::AddCategory(user_, "科技");
  Phone(user_).Subscribe(
      ttrss::PutFeed("first.xml",
                     ttrss::RssFeed("先有", {{"一", "http://198.51.100.2/first/1", "", "", ""}})),
      tech);
  ttrss::Update(user_);
  SetAccount();
  // Brings the account's group with 科技 in it, which the `add` below names as the place for its
  // channel.
  Sync();
  const std::string url = ttrss::PutFeed(
      "added.xml", ttrss::RssFeed("新订", {{"甲", "http://198.51.100.2/added/1", "", "", ""},
                                           {"乙", "http://198.51.100.2/added/2", "", "", ""}}));
  const CliRun added = Cli({"add", url, "--group", "同步：198.51.100.1/科技"});
  ASSERT_EQ(added.code, 0) << added.err;
  EXPECT_NE(added.err.find("服务器上订阅"), std::string::npos) << added.err;
  // Read while the server does not have the feed yet, so these reads have no feed id to go under
  // and must be kept until it has one.
  ASSERT_EQ(Cli({"mark-read", std::to_string(FileIndex(Tree(), url))}).code, 0);

  const CliRun run = Sync();
  EXPECT_NE(run.out.find("已在服务器上订阅"), std::string::npos) << run.out;
  // The category is part of the condition, so a feed subscribed in the wrong one gives an empty
  // result too.
  const std::string feed = ttrss::Sql(
      "select f.id from ttrss_feeds f join ttrss_users u on u.id = f.owner_uid where u.login = '" +
      user_.login + "' and f.feed_url = '" + url + "' and f.cat_id = " + std::to_string(tech));
  ASSERT_FALSE(feed.empty());
  ChannelTree tree = Tree();
  ASSERT_EQ(tree.entries.size(), 2u);
  const ChannelTreeNode* root = Group(tree.roots, Root());
  ASSERT_NE(root, nullptr);
  const ChannelTreeNode* group = Group(root->children, Cp("科技"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(ChannelNames(group->children, tree.entries),
            (std::vector<std::string>{"先有", "新订"}));
  // The channel that was added has itself taken on the server's feed id; with a second channel
  // made for it, the tree would have 3 entries, not 2.
  EXPECT_EQ(tree.entries[1].nSyncFeedId, std::atoi(feed.c_str()));

  ttrss::Update(user_);
  Sync();
  const CRssDoc doc = Stored(url);
  // The server's articles meet the items the channel already had: 2, where taking them as new ones
  // would make 4 and leave 2 unread.
  EXPECT_EQ(doc.GetItemCount(), 2);
  EXPECT_EQ(doc.GetUnreadCount(), 0);
  EXPECT_EQ(Tree().entries.size(), 2u);
  Sync();  // the reads made before the server had the feed reach it
  EXPECT_EQ(
      ttrss::Sql("select count(*) from ttrss_user_entries where feed_id = " + feed + " and unread"),
      "0");
}

// A channel behind HTTP authentication added into the account's group goes to the server with
// its login: tt-rss's own fetcher can read the feed, and its articles come back as items.
TEST_F(SyncServerTest, ChannelBehindALoginIsSubscribedThereWithIt) {
  Phone(user_).Subscribe(ttrss::PutFeed(
      "open.xml", ttrss::RssFeed("公开", {{"一", "http://198.51.100.2/open/1", "", "", ""}})));
  ttrss::Update(user_);
  SetAccount();
  Sync();
  const std::string feed =
      ttrss::RssFeed("私人", {{"甲", "http://198.51.100.2/private/1", "", "", ""},
                              {"乙", "http://198.51.100.2/private/2", "", "", ""}});
  const std::string url = ttrss::PutProtectedFeed("private", feed, "读者", "p@ss 词");
  // Without a login the address must be refused; otherwise the success below would say nothing
  // about the login being used.
  const CliRun refused = Cli({"add", url, "--group", "同步：198.51.100.1"});
  ASSERT_NE(refused.code, 0) << "the feed must ask for a login";
  // The password has a space, a sign and a character outside ASCII, so it must come through
  // standard input, the secret store and the request to the server unchanged for the feed to be
  // read there.
  const CliRun added =
      Cli({"add", url, "--user", "读者", "--group", "同步：198.51.100.1"}, "p@ss 词\n");
  ASSERT_EQ(added.code, 0) << added.err;

  const CliRun run = Sync();
  EXPECT_NE(run.out.find("已在服务器上订阅"), std::string::npos) << run.out << run.err;
  const std::string login = ttrss::Sql(
      "select f.auth_login from ttrss_feeds f join ttrss_users u on u.id = f.owner_uid where "
      "u.login = '" +
      user_.login + "' and f.feed_url = '" + url + "'");
  EXPECT_EQ(login, "读者");
  ttrss::Update(user_);
  Sync();
  const CRssDoc doc = Stored(url);
  EXPECT_EQ(doc.GetItemCount(), 2);
  // Counted on the server, because the items here could be the ones `add` fetched itself; only
  // these rows show that tt-rss got into the feed.
  EXPECT_EQ(ttrss::Sql("select count(*) from ttrss_entries e join ttrss_user_entries ue on "
                       "ue.ref_id = e.id join ttrss_feeds f on f.id = ue.feed_id where "
                       "f.feed_url = '" +
                       url + "'"),
            "2");
}

// The account removed: its channels are local ones, whose next update from their own
// addresses finds the items it has (by their links) instead of taking each one again; one the
// server had lost is no longer marked gone.
TEST_F(SyncServerTest, ChannelsOfARemovedAccountUpdateFromTheirFeedsWithoutDoubles) {
  const std::string url = ttrss::PutFeed(
      "kept.xml", ttrss::RssFeed("留下", {{"一", "http://198.51.100.2/kept/1", "", "", ""},
                                          {"二", "http://198.51.100.2/kept/2", "", "", ""}}));
  const std::string lost = ttrss::PutFeed(
      "lostfeed.xml", ttrss::RssFeed("丢了", {{"三", "http://198.51.100.2/lost/3", "", "", ""}}));
  Phone phone(user_);
  phone.Subscribe(url);
  const int lostId = phone.Subscribe(lost);
  ttrss::Update(user_);
  SetAccount();
  Sync();
  // After a first sync, so that the channel exists here with its item before the server loses it.
  phone.Call({{"op", "unsubscribeFeed"}, {"feed_id", lostId}});
  Sync();
  for (const ChannelEntry& e : Tree().entries)
    EXPECT_EQ(e.nGone, e.strLink == lost ? kGoneFromSyncServer : kChannelLive) << e.strLink;
  // Gives doubles a second way to show: articles taken again would come in unread, next to the
  // read ones.
  ASSERT_EQ(Cli({"mark-read", std::to_string(FileIndex(Tree(), url))}).code, 0);
  ASSERT_EQ(Cli({"account", "remove"}).code, 0);
  for (const ChannelEntry& e : Tree().entries) {
    // Holds for the lost channel as well, whose negated id must also become 0.
    EXPECT_EQ(e.nSyncFeedId, 0) << e.strLink;
    EXPECT_EQ(e.nGone, kChannelLive) << e.strLink;
  }
  // Both files are still served, as unsubscribing removed a feed only from the account; so the
  // lost channel too can be updated from its own address.
  const CliRun update = Cli({"update"});
  ASSERT_EQ(update.code, 0) << update.out << update.err;
  const CRssDoc doc = Stored(url);
  EXPECT_EQ(doc.GetItemCount(), 2);
  EXPECT_EQ(doc.GetUnreadCount(), 0);
  EXPECT_EQ(Stored(lost).GetItemCount(), 1);
}

}  // namespace
