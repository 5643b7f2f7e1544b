#include "store/opml.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

// The tree as lines: "[group]" and "name <link> ttu/max", indented by level.
void Describe(const std::vector<ChannelTreeNode>& nodes, const ChannelTree& tree, int level,
              std::vector<std::string>& out) {
  for (const ChannelTreeNode& node : nodes) {
    const std::string indent(static_cast<size_t>(level) * 2, ' ');
    if (node.isGroup) {
      out.push_back(indent + "[" + AnsiToUtf8(node.name) + "]");
      Describe(node.children, tree, level + 1, out);
    } else {
      const ChannelEntry& e = tree.entries[static_cast<size_t>(node.entry)];
      out.push_back(indent + AnsiToUtf8(e.strName) + " <" + AnsiToUtf8(e.strLink) + "> " +
                    std::to_string(e.nTTU) + "/" + std::to_string(e.nMaxNewsNum));
    }
  }
}

std::vector<std::string> Describe(const ChannelTree& tree) {
  std::vector<std::string> out;
  Describe(tree.roots, tree, 0, out);
  return out;
}

ChannelEntry Entry(const std::string& name, const std::string& link) {
  ChannelEntry e;
  e.strName = Cp(name);
  e.strLink = Cp(link);
  e.nTTU = 30;
  e.nMaxNewsNum = 200;
  return e;
}

TEST(Opml, ExportRoundTripsThroughImportToTheSameTree) {
  ChannelTree tree;
  ChannelTreeNode& news = tree.AddGroup(Cp("新闻 & \"时事\""), true);
  tree.AddChannel(Entry("人民<网>", "http://a.example/rss?x=1&y=2"), &news);
  ChannelTreeNode& inner = tree.AddGroup(Cp("国际"), false, &news);
  tree.AddChannel(Entry("BBC 中文", "http://b.example/中文.xml"), &inner);
  tree.AddGroup(Cp("空组"), true);
  ChannelTreeNode& blogs = tree.AddGroup(Cp("博客"), true);
  tree.AddChannel(Entry("atom", "https://c.example/atom.xml"), &blogs);
  ChannelEntry gone = Entry("删", "http://gone.example/");
  gone.bDeleted = 1;
  tree.AddChannel(gone, &blogs);

  const std::string opml = ExportOpml(tree);
  ChannelTree back;
  const OpmlImportResult result = ImportOpml(opml, back, 30, 200);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.channelsAdded, 3);
  EXPECT_EQ(result.groupsAdded, 4);
  gone.bDeleted = 0;
  std::vector<std::string> expected = Describe(tree);
  expected.pop_back();  // the deleted channel is not exported
  EXPECT_EQ(Describe(back), expected);
  EXPECT_EQ(ExportOpml(back), opml);
}

TEST(Opml, NestingTopLevelFeedsTitlesAndExistingGroups) {
  ChannelTree tree;
  ChannelTreeNode& mine = tree.AddGroup(Cp("我的收藏夹"), true);
  tree.AddChannel(Entry("旧", "http://old.example/"), &mine);
  tree.AddGroup("Tech", true);
  const std::string opml = R"(<?xml version="1.0"?>
<opml version="1.0"><head><title>from elsewhere</title></head><body>
  <outline type="rss" title="Only a title" xmlUrl=" http://top.example/feed "/>
  <outline text="Tech">
    <outline text="Deep"><outline type="rss" text="deep one" xmlUrl="http://deep.example/"/></outline>
    <outline type="rss" xmlUrl="http://nameless.example/"/>
  </outline>
  <outline type="link" text="a web page" url="http://page.example/"/>
  <outline type="rss" text="no address"/>
</body></opml>)";
  const OpmlImportResult result = ImportOpml(opml, tree, 60, 500);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.channelsAdded, 3);
  EXPECT_EQ(result.groupsAdded, 1);  // "Deep"
  EXPECT_EQ(Describe(tree), (std::vector<std::string>{
                                "[我的收藏夹]",
                                "  旧 <http://old.example/> 30/200",
                                "  Only a title <http://top.example/feed> 60/500",
                                "[Tech]",
                                "  [Deep]",
                                "    deep one <http://deep.example/> 60/500",
                                "  http://nameless.example/ <http://nameless.example/> 60/500",
                            }));
}

TEST(Opml, DuplicateAddressesAreSkippedAndCounted) {
  ChannelTree tree;
  tree.AddChannel(Entry("有", "http://dup.example/"));
  ChannelEntry deleted = Entry("删", "http://deleted.example/");
  deleted.bDeleted = 1;
  tree.AddChannel(deleted);
  const std::string opml =
      "<opml version='2.0'><body>"
      "<outline text='a' xmlUrl='http://dup.example/'/>"
      "<outline text='b' xmlUrl='http://new.example/'/>"
      "<outline text='g'><outline text='c' xmlUrl='http://new.example/'/></outline>"
      "<outline text='d' xmlUrl='http://deleted.example/'/>"
      "</body></opml>";
  const OpmlImportResult result = ImportOpml(opml, tree, 60, 500);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.channelsAdded, 2);
  EXPECT_EQ(result.duplicatesSkipped, 2);
  EXPECT_EQ(tree.entries.size(), 4u);
}

TEST(Opml, BrokenFilesAreRefusedAndTheTreeIsUnchanged) {
  const std::string cases[] = {
      "",
      "not xml",
      "<opml><body><outline text='a' xmlUrl='http://a/'></body></opml>",  // unclosed
      "<html><body><outline xmlUrl='http://a/'/></body></html>",
      "<opml version='2.0'><head/></opml>",
      std::string(3000, '<'),
  };
  for (const std::string& text : cases) {
    ChannelTree tree;
    tree.AddChannel(Entry("有", "http://kept.example/"));
    const OpmlImportResult result = ImportOpml(text, tree, 60, 500);
    EXPECT_EQ(result.error, Cp("不是有效的OPML文件。")) << text.substr(0, 40);
    EXPECT_EQ(result.channelsAdded, 0);
    EXPECT_EQ(tree.entries.size(), 1u);
    EXPECT_EQ(tree.roots.size(), 1u);
  }
  ChannelTree tree;
  EXPECT_EQ(ImportOpmlFile("/nonexistent/subscriptions.opml", tree, 60, 500).error,
            Cp("读取文件失败！"));
}

TEST(Opml, AFileInTheCodePageIsReadAsSuch) {
  const std::string opml =
      "<?xml version='1.0' encoding='gbk'?><opml version='2.0'><body><outline text='" +
      Cp("中文频道") + "' xmlUrl='http://gbk.example/'/></body></opml>";
  ChannelTree tree;
  ASSERT_EQ(ImportOpml(opml, tree, 60, 500).error, "");
  ASSERT_EQ(tree.entries.size(), 1u);
  EXPECT_EQ(tree.entries[0].strName, Cp("中文频道"));
}

}  // namespace

// A file as another reader exports it: nested groups, a top-level feed, a duplicate and an
// outline without an address.
TEST(Opml, AnotherReadersExportIsImportedWhole) {
  ChannelTree tree;
  const OpmlImportResult result = ImportOpmlFile(
      std::string(GP_FIXTURES_DIR) + "/opml_nested_groups_and_duplicates.xml", tree, 30, 200);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.channelsAdded, 3);
  EXPECT_EQ(result.duplicatesSkipped, 1);
  ASSERT_EQ(tree.roots.size(), 2u);
  EXPECT_EQ(tree.roots[0].name, Utf8ToAnsi("新闻", true));
  ASSERT_EQ(tree.roots[0].children.size(), 2u);
  EXPECT_EQ(tree.roots[0].children[1].name, Utf8ToAnsi("国际", true));
  EXPECT_EQ(tree.roots[1].name, Utf8ToAnsi("我的收藏夹", true));
  ASSERT_EQ(tree.entries.size(), 3u);
  EXPECT_EQ(tree.entries[1].strName, Utf8ToAnsi("世界", true));  // title when text is missing
  EXPECT_EQ(tree.entries[2].strLink, "http://example.com/top.xml");
  EXPECT_EQ(tree.entries[2].nTTU, 30);
  EXPECT_EQ(tree.entries[2].nMaxNewsNum, 200);
}

// Liferea's search folders (with their rules) and news bins hold no feed: they are not groups.
TEST(Opml, AnotherReadersSearchFoldersAreSkippedAndCounted) {
  ChannelTree tree;
  const OpmlImportResult result =
      ImportOpml(Fixture("opml_liferea_search_folders.opml"), tree, 60, 500);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.channelsAdded, 1);
  EXPECT_EQ(result.groupsAdded, 1);
  EXPECT_EQ(result.foldersSkipped, 3);
  EXPECT_EQ(Describe(tree), (std::vector<std::string>{
                                "[Example Feeds]",
                                "  Liferea Blog <https://lzone.de/liferea/blog/feed.xml> 60/500"}));
}

// Addresses are taken as users write them; other schemes are no feeds, skipped and counted.
TEST(Opml, AddressesAsWrittenAreMadeHttpAndOtherSchemesSkipped) {
  ChannelTree tree;
  const OpmlImportResult result =
      ImportOpml(Fixture("opml_addresses_as_written.opml"), tree, 60, 500);
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.schemesSkipped, 3);
  EXPECT_EQ(result.duplicatesSkipped, 1);
  EXPECT_EQ(Describe(tree), (std::vector<std::string>{
                                "[写法]",
                                "  大写 <http://example.com/Upper.xml> 60/500",
                                "  feed 协议 <http://example.com/feed.xml> 60/500",
                                "  feed 前缀 <https://example.com/secure.xml> 60/500",
                                "  空白 <http://example.com/blanks.xml> 60/500",
                                "  无协议 <http://example.com/bare.xml> 60/500",
                                // Its credentials are the caller's to move out; its name has none.
                                "  http://example.com/auth.xml "
                                "<http://alice:s3cret@example.com/auth.xml> 60/500",
                                "  重复 <http://example.com/upper.xml> 60/500",
                            }));
}

TEST(Opml, AnExportNeverCarriesCredentials) {
  ChannelTree tree;
  tree.AddChannel(Entry("密", "http://alice:s3cret@example.com/auth.xml"));
  const std::string opml = ExportOpml(tree);
  EXPECT_NE(opml.find("xmlUrl=\"http://example.com/auth.xml\""), std::string::npos) << opml;
  EXPECT_EQ(opml.find("s3cret"), std::string::npos) << opml;
  EXPECT_EQ(opml.find("alice"), std::string::npos) << opml;
}

// The export names each channel's web page, as the feed gave it, when its data file has one.
TEST(Opml, ExportKeepsTheChannelsWebPage) {
  TempDir home;
  EnvGuard guard("GLEANPOST_HOME", home.Path());
  EnsureDirectory(GetDataDir());
  ChannelTree tree;
  ChannelTreeNode& group = tree.AddGroup(Cp("博客"), true);
  tree.AddChannel(Entry("有主页", "http://a.example/feed.xml"), &group);
  tree.AddChannel(Entry("无文件", "http://b.example/feed.xml"), &group);
  CRssDoc stored;
  stored.m_strUrl = "http://a.example/feed.xml";
  stored.m_info.m_strLink = "http://a.example/?x=1&y=2";
  ASSERT_EQ(stored.Save(), "");

  const std::string opml = ExportOpml(tree, ReadChannelWebPages(tree.entries));
  EXPECT_NE(
      opml.find("xmlUrl=\"http://a.example/feed.xml\" htmlUrl=\"http://a.example/?x=1&amp;y=2\""),
      std::string::npos);
  EXPECT_EQ(opml.find("htmlUrl", opml.find("http://b.example/feed.xml")), std::string::npos);
}
