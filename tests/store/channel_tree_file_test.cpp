/*
 * Checks the comparison of two channel trees and the class that looks after the tree's file while
 * another program may write it too. Tree() builds the fixed tree that the comparison tests alter
 * before giving both copies to DiffChannelTrees. The file tests work on a config.xml in a
 * temporary folder: Open comes first and sets what later contents are compared with, and Save and
 * TakeChangesOnDisk move that baseline forward. Direct calls of SaveChannelTree and WriteFileBytes
 * play the other program.
 */
#include "store/channel_tree_file.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "support/temp_dir.h"

namespace {

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

ChannelEntry Entry(const char* name, const std::string& link) {
  ChannelEntry entry;
  entry.strName = Cp(name);
  entry.strLink = link;
  return entry;
}

// 新闻 with 要闻 and 科技 (twice, under one address), 博客 with 博客.
ChannelTree Tree() {
  // Each group is filled before the next AddGroup, since the returned reference points into the
  // tree and may not survive its growth. Records are numbered as added: 0 要闻, 1 科技, 2 科技二, 3 博客;
  // the tests alter them by these numbers.
  ChannelTree tree;
  ChannelTreeNode& news = tree.AddGroup(Cp("新闻"), true);
  tree.AddChannel(Entry("要闻", "http://h/news"), &news);
  tree.AddChannel(Entry("科技", "http://h/tech"), &news);
  tree.AddChannel(Entry("科技二", "http://h/tech"), &news);
  ChannelTreeNode& blogs = tree.AddGroup(Cp("博客"), false);
  tree.AddChannel(Entry("博客", "http://h/blog"), &blogs);
  return tree;
}

TEST(DiffChannelTrees, FindsWhatTheOtherProgramAddedRemovedAndChanged) {
  const ChannelTree before = Tree();
  ChannelTree after = Tree();
  after.entries[0].strName = Cp("头条");  // renamed
  after.entries[2].nTTU = 240;            // the second of two channels of one address
  after.entries[1].nAllNewsNum = 9;       // counts are no change of the tree
  // The node goes but its record stays in entries, so the removal shows only when the nodes are
  // walked.
  after.roots[1].children.clear();        // 博客 removed
  ChannelTreeNode& science = after.AddGroup(Cp("科学"), true);
  ChannelTreeNode& inner = after.AddGroup(Cp("物理"), true, &science);
  after.AddChannel(Entry("arXiv", "http://h/arxiv"), &inner);
  // Added after arXiv but expected before it, because changes come in tree order and 新闻 stands
  // before 科学. The address had two channels and now has three, so the third finds no partner and
  // counts as added.
  after.AddChannel(Entry("科技三", "http://h/tech"), &after.roots[0]);  // a third of that address
  after.AddGroup(Cp("空组"), false);

  const ChannelTreeChanges changes = DiffChannelTrees(before, after);
  ASSERT_EQ(changes.addedGroups.size(), 3u);
  EXPECT_EQ(changes.addedGroups[0].path, GroupPath{Cp("科学")});
  EXPECT_EQ(changes.addedGroups[1].path, (GroupPath{Cp("科学"), Cp("物理")}));
  EXPECT_EQ(changes.addedGroups[2].path, GroupPath{Cp("空组")});
  EXPECT_TRUE(changes.addedGroups[1].open);
  EXPECT_FALSE(changes.addedGroups[2].open);
  ASSERT_EQ(changes.addedChannels.size(), 2u);
  EXPECT_EQ(changes.addedChannels[0].entry.strName, Cp("科技三"));
  EXPECT_EQ(changes.addedChannels[0].group, GroupPath{Cp("新闻")});
  EXPECT_EQ(changes.addedChannels[1].entry.strLink, "http://h/arxiv");
  EXPECT_EQ(changes.addedChannels[1].group, (GroupPath{Cp("科学"), Cp("物理")}));
  EXPECT_EQ(changes.removedLinks, std::vector<std::string>{"http://h/blog"});
  ASSERT_EQ(changes.changedChannels.size(), 2u);
  EXPECT_EQ(changes.changedChannels[0].entry.strName, Cp("头条"));
  // occurrence counts from 0 among the channels that share an address: 要闻 is alone under its own,
  // so 0; 科技二 follows 科技, so 1. The address alone could not tell which of those two got the 240.
  EXPECT_EQ(changes.changedChannels[0].occurrence, 0);
  EXPECT_EQ(changes.changedChannels[1].entry.nTTU, 240);
  EXPECT_EQ(changes.changedChannels[1].occurrence, 1);

  EXPECT_TRUE(DiffChannelTrees(before, before).empty());
}

// A user given or a channel marked gone by the other program is a change the reader takes in;
// a moved address is the channel removed and the moved one added.
TEST(DiffChannelTrees, UserGoneMarkAndAddressAreChangesToo) {
  const ChannelTree before = Tree();
  ChannelTree after = Tree();
  after.entries[3].strUser = "alice";
  after.entries[2].nGone = kGoneByServer;
  after.entries[0].strLink = "https://h/news";
  const ChannelTreeChanges changes = DiffChannelTrees(before, after);
  ASSERT_EQ(changes.changedChannels.size(), 2u);
  EXPECT_EQ(changes.changedChannels[0].entry.nGone, kGoneByServer);
  EXPECT_EQ(changes.changedChannels[0].occurrence, 1);
  EXPECT_EQ(changes.changedChannels[1].entry.strUser, "alice");
  ASSERT_EQ(changes.addedChannels.size(), 1u);
  EXPECT_EQ(changes.addedChannels[0].entry.strLink, "https://h/news");
  EXPECT_EQ(changes.removedLinks, std::vector<std::string>{"http://h/news"});
}

class ChannelTreeFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.File("config.xml"); }
  TempDir dir_;
};

TEST_F(ChannelTreeFileTest, ADamagedFileIsKeptBesideItselfBeforeAnythingIsWritten) {
  const std::string damaged =
      "<?xml version=\"1.0\"?><config><tree><channel><link>a</link>"
      "</channel><channel><name>x<y</name><link>b</link></channel>";
  WriteFileBytes(Path(), damaged);
  ChannelTreeFile file(Path());
  const ChannelTreeOpening opening = file.Open();
  EXPECT_TRUE(opening.damaged);
  ASSERT_FALSE(opening.keptCopy.empty());
  EXPECT_EQ(opening.keptCopy.rfind(Path() + ".damaged-", 0), 0u);
  EXPECT_EQ(ReadFileBytes(opening.keptCopy), damaged);
  EXPECT_EQ(opening.tree.entries.at(0).strLink, "a");
  // From then on the file is saved as any other.
  EXPECT_EQ(file.Save(opening.tree), "");
  ChannelTreeReading reading;
  EXPECT_EQ(LoadChannelTree(Path(), reading).entries.size(), opening.tree.entries.size());
  EXPECT_FALSE(reading.damaged);

  WriteFileBytes(Path(), "");  // empty: nothing to keep
  ChannelTreeFile empty(Path());
  EXPECT_FALSE(empty.Open().damaged);
  // The one copy is that of the damaged file above; a second would mean the empty file was copied
  // too.
  EXPECT_EQ(FilesStartingWith(Path() + ".damaged-").size(), 1u);
}

TEST_F(ChannelTreeFileTest, ChangesOfAnotherProgramAreHandedOutOnceBeforeAWrite) {
  ASSERT_TRUE(SaveChannelTree(Tree(), Path()));
  ChannelTreeFile file(Path());
  ChannelTree ours = file.Open().tree;
  ChannelTreeChanges changes;
  std::string kept;
  EXPECT_FALSE(file.TakeChangesOnDisk(changes, kept));

  // Our own writes are no change of another program.
  ours.entries[0].strName = Cp("头条");
  ASSERT_EQ(file.Save(ours), "");
  // Save makes what it wrote the new baseline; otherwise the rename to 头条 would come back here as
  // a foreign change.
  EXPECT_FALSE(file.TakeChangesOnDisk(changes, kept));

  // The tool adds a channel.
  ChannelTree theirs = LoadChannelTree(Path());
  theirs.AddChannel(Entry("新", "http://h/new"), &theirs.roots[1]);
  ASSERT_TRUE(SaveChannelTree(theirs, Path()));
  ASSERT_TRUE(file.TakeChangesOnDisk(changes, kept));
  EXPECT_TRUE(kept.empty());
  ASSERT_EQ(changes.addedChannels.size(), 1u);
  EXPECT_EQ(changes.addedChannels[0].entry.strLink, "http://h/new");
  EXPECT_TRUE(changes.removedLinks.empty());
  // theirs was loaded from the disk and so has our rename already; built from Tree() it would
  // bring the old name back as a change.
  EXPECT_TRUE(changes.changedChannels.empty());
  EXPECT_FALSE(file.TakeChangesOnDisk(changes, kept));  // once

  // Someone spoils it: kept, and nothing of it taken in.
  WriteFileBytes(Path(), "<config><tree><channel><link>half");
  // True with no changes: the call also reports a damaged file, whose copy is named in kept. A
  // caller has to look at both, and the channels absent from the damaged file are not listed as
  // removed.
  ASSERT_TRUE(file.TakeChangesOnDisk(changes, kept));
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(ReadFileBytes(kept), "<config><tree><channel><link>half");
}

}  // namespace
