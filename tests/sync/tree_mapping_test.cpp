#include "sync/tree_mapping.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

// The tree as text: groups as "[name]{...}", channels as "name#id", in order.
std::string Shape(const std::vector<ChannelTreeNode>& nodes, const ChannelEntries& entries) {
  std::string out;
  for (const ChannelTreeNode& node : nodes) {
    if (!out.empty()) out += " ";
    if (node.isGroup) {
      out += "[" + AnsiToUtf8(node.name) + "]{" + Shape(node.children, entries) + "}";
    } else {
      const ChannelEntry& e = entries[static_cast<size_t>(node.entry)];
      out += AnsiToUtf8(e.strName) + "#" + std::to_string(e.nSyncFeedId);
    }
  }
  return out;
}

RemoteFeed Feed(int id, const std::string& title, int category) {
  return RemoteFeed{id, title, "http://f/" + std::to_string(id), category, 0};
}

void Sync(ChannelTree& tree, const RemoteTree& remote, const RemoteTree& previous) {
  ApplyTreeChanges(tree, MapServerTree(tree, remote, previous, Cp("同步：h"), ChannelDefaults()));
}

TEST(TreeMapping, FirstSyncBuildsTheAccountsGroupBesideLocalOnes) {
  ChannelTree tree;
  ChannelEntry local;
  local.strName = Cp("本地");
  local.strLink = "http://local/";
  tree.AddChannel(local, &tree.AddGroup(Cp("我的收藏夹"), true));
  RemoteTree remote;
  remote.categories = {{1, "科技"}, {2, "空"}};
  remote.feeds = {Feed(10, "甲", 1), Feed(11, "乙", 0), Feed(12, "", 0)};
  Sync(tree, remote, RemoteTree());
  EXPECT_EQ(Shape(tree.roots, tree.entries),
            "[我的收藏夹]{本地#0} [同步：h]{[科技]{甲#10} [空]{} 乙#11 http://f/12#12}");
  // Again with nothing changed there: nothing changes here.
  Sync(tree, remote, remote);
  EXPECT_EQ(Shape(tree.roots, tree.entries),
            "[我的收藏夹]{本地#0} [同步：h]{[科技]{甲#10} [空]{} 乙#11 http://f/12#12}");
}

TEST(TreeMapping, ChangesThereAreFollowedAndChangesHereStay) {
  ChannelTree tree;
  RemoteTree before;
  before.categories = {{1, "科技"}, {2, "旧"}};
  before.feeds = {Feed(10, "甲", 1), Feed(11, "乙", 0), Feed(12, "丙", 1),
                  Feed(13, "丁", 0), Feed(14, "戊", 0), Feed(15, "己", 2)};
  Sync(tree, before, RemoteTree());
  // Here: 乙 renamed, 丁 moved into a group of the user's own.
  for (ChannelEntry& e : tree.entries) {
    if (e.nSyncFeedId == 11) e.strName = Cp("我的乙");
  }
  ChannelTreeNode& mine = tree.AddGroup(Cp("自己的"), true);
  for (auto it = tree.roots[0].children.begin(); it != tree.roots[0].children.end(); ++it) {
    if (!it->isGroup && tree.entries[static_cast<size_t>(it->entry)].nSyncFeedId == 13) {
      ChannelTreeNode node = *it;
      tree.roots[0].children.erase(it);
      tree.roots[1].children.push_back(node);
      break;
    }
  }
  (void)mine;
  // There: 甲 and 乙 renamed, 丙 moved out of 科技, 科技 renamed, 戊 gone, 旧 gone (己 out of
  // it), a new category, a new feed.
  RemoteTree after;
  after.categories = {{1, "技术"}, {3, "新"}};
  after.feeds = {Feed(10, "甲二", 1), Feed(11, "乙二", 0), Feed(12, "丙", 0),
                 Feed(13, "丁", 0),   Feed(15, "己", 0),   Feed(16, "庚", 3)};
  Sync(tree, after, before);
  EXPECT_EQ(Shape(tree.roots, tree.entries),
            "[同步：h]{[技术]{甲二#10} 我的乙#11 戊#-14 [新]{庚#16} 丙#12 己#15} [自己的]{丁#13}");
  // The lost feed's channel carries the one gone mark every gone channel does.
  for (const ChannelEntry& e : tree.entries)
    EXPECT_EQ(e.nGone, e.nSyncFeedId < 0 ? kGoneFromSyncServer : kChannelLive) << e.nSyncFeedId;
  // The gone feed is not brought back, and a second sync changes nothing.
  Sync(tree, after, after);
  EXPECT_EQ(Shape(tree.roots, tree.entries),
            "[同步：h]{[技术]{甲二#10} 我的乙#11 戊#-14 [新]{庚#16} 丙#12 己#15} [自己的]{丁#13}");
}

TEST(TreeMapping, NewChannelsTakeTheDefaultsAndTheFeedsAddress) {
  ChannelTree tree;
  RemoteTree remote;
  remote.feeds = {Feed(10, "甲", 0)};
  ChannelDefaults defaults;
  defaults.nTTU = 30;
  defaults.nMaxNewsNum = 200;
  const std::vector<TreeChange> changes =
      MapServerTree(tree, remote, RemoteTree(), Cp("同步：h"), defaults);
  ApplyTreeChanges(tree, changes);
  ASSERT_EQ(tree.entries.size(), 1u);
  EXPECT_EQ(tree.entries[0].strLink, "http://f/10");
  EXPECT_EQ(tree.entries[0].nTTU, 30);
  EXPECT_EQ(tree.entries[0].nMaxNewsNum, 200);
  EXPECT_EQ(FindSyncedEntry(tree, 10), 0);
}

}  // namespace

namespace {

// A channel subscribed here in the account's group becomes the server's feed where it stands,
// rather than a second channel: by the address it asked for (the server may have found the
// feed at another) or by the feed's own. Outside the account's group, or with an id already,
// a channel of the same address is left alone.
TEST(TreeMapping, ChannelSubscribedHereBecomesTheServersFeed) {
  const std::string root = Cp("同步：h");
  struct Case {
    const char* what;
    std::map<int, std::string> asked;
    std::string channelUrl;
    bool inAccount;
    const char* shape;
  };
  const Case cases[] = {
      {"asked for its own address",
       {{20, "http://site/"}},
       "http://site/",
       true,
       "[同步：h]{[科技]{新#20}}"},
      {"the feed's address, no answer kept", {}, "http://f/20", true, "[同步：h]{[科技]{新#20}}"},
      {"another address, no answer kept",
       {},
       "http://site/",
       true,
       "[同步：h]{[科技]{新#0 http://f/20#20}}"},
      {"outside the account's group",
       {{20, "http://f/20"}},
       "http://f/20",
       false,
       "[本地]{新#0} [同步：h]{[科技]{} http://f/20#20}"},
  };
  for (const Case& c : cases) {
    ChannelTree tree;
    ChannelTreeNode& group = c.inAccount
                                 ? tree.AddGroup(Cp("科技"), true, &tree.AddGroup(root, true))
                                 : tree.AddGroup(Cp("本地"), true);
    ChannelEntry made;
    made.strName = Cp("新");
    made.strLink = c.channelUrl;
    tree.AddChannel(made, &group);
    RemoteTree remote;
    remote.categories = {{1, "科技"}};
    remote.feeds = {RemoteFeed{20, "", "http://f/20", c.inAccount ? 1 : 0, 0}};
    ApplyTreeChanges(tree,
                     MapServerTree(tree, remote, RemoteTree(), root, ChannelDefaults(), c.asked));
    EXPECT_EQ(Shape(tree.roots, tree.entries), c.shape) << c.what;
  }
}

TEST(TreeMapping, GroupsOfTheAccountStandForTheServersCategories) {
  const std::string root = Cp("同步：h");
  RemoteTree tree;
  tree.categories = {{3, "科技"}, {4, "新闻"}};
  struct Case {
    std::vector<std::string> path;
    bool inAccount;
    int category;
  };
  const Case cases[] = {
      {{root}, true, 0},
      {{root, Cp("新闻")}, true, 4},
      {{root, Cp("新闻"), Cp("国内")}, true, 4},
      {{root, Cp("改过名")}, true, 0},
      {{Cp("新闻")}, false, 0},
      {{}, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InAccountGroup(c.path, root), c.inAccount) << c.path.size();
    EXPECT_EQ(CategoryOfGroup(tree, c.path, root), c.category) << c.path.size();
  }
}

}  // namespace
