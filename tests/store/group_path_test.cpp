#include "store/group_path.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

TEST(GroupPath, SplitsAndJoinsWithDoubledSlashes) {
  const struct {
    const char* path;
    std::vector<std::string> names;
  } cases[] = {
      {"科技 & 数码/电脑", {"科技 & 数码", "电脑"}},
      {"A//B/C", {"A/B", "C"}},
      {"单", {"单"}},
      {"a///b", {"a/", "b"}},
      {"末尾//", {"末尾/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SplitGroupPath(c.path), c.names);
    EXPECT_EQ(SplitGroupPath(JoinGroupPath(c.names)), c.names);
  }
}

// 甲组/乙子组/丙孙组, 科技 & 数码/电脑, A/B (a slash in its name) and a second 电脑 under 丙孙组.
class GroupPathTest : public ::testing::Test {
 protected:
  GroupPathTest() {
    ChannelTreeNode& a = tree_.AddGroup(Cp("甲组"), true);
    ChannelTreeNode& b = tree_.AddGroup(Cp("乙子组"), true, &a);
    ChannelTreeNode& c = tree_.AddGroup(Cp("丙孙组"), true, &b);
    tree_.AddGroup(Cp("电脑"), true, &c);
    ChannelTreeNode& tech = tree_.AddGroup(Cp("科技 & 数码"), true);
    tree_.AddGroup(Cp("电脑"), true, &tech);
    tree_.AddGroup("A/B", true);
  }
  std::vector<std::string> Paths(const char* path) {
    std::vector<std::string> out;
    for (const GroupMatch& m : FindGroupsByPath(tree_.roots, Cp(path)))
      out.push_back(AnsiToUtf8(m.path));
    return out;
  }
  ChannelTree tree_;
};

TEST_F(GroupPathTest, FindsGroupsByPathOrByABareName) {
  const struct {
    const char* path;
    std::vector<std::string> found;
  } cases[] = {
      {"甲组/乙子组/丙孙组", {"甲组/乙子组/丙孙组"}},
      {"丙孙组", {"甲组/乙子组/丙孙组"}},
      {"电脑", {"甲组/乙子组/丙孙组/电脑", "科技 & 数码/电脑"}},
      {"科技 & 数码/电脑", {"科技 & 数码/电脑"}},
      {"A//B", {"A//B"}},
      {"A/B", {}},
      {"乙子组/丙孙组", {}},  // a path starts at the top level
      {"没有", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(Paths(c.path), c.found);
  }
}

TEST_F(GroupPathTest, MakesTheMissingGroupsOfAPath) {
  ChannelTreeNode* made = MakeGroupPath(tree_, Cp("科技 & 数码/手机/安卓"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name, Cp("安卓"));
  EXPECT_EQ(Paths("安卓"), std::vector<std::string>{"科技 & 数码/手机/安卓"});
  EXPECT_EQ(tree_.roots.size(), 3u);
  EXPECT_EQ(MakeGroupPath(tree_, Cp("丙孙组")),
            FindGroupsByPath(tree_.roots, Cp("丙孙组"))[0].node);
  MakeGroupPath(tree_, Cp("新组"));
  EXPECT_EQ(tree_.roots.back().name, Cp("新组"));
}

}  // namespace
