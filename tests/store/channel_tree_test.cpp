/*
 * Checks how a tree of groups and channels is read from an XML file and written back, and what is
 * told when the file is damaged. Nodes hang in roots and their children, and a channel node names
 * its record by an index into entries, so the tests follow both. Read writes given bytes and loads
 * them; RoundTrip saves a tree to the same path and loads it again, after which the file's bytes
 * can be looked at. Names are held in the program's code page and written as UTF-8, so Cp supplies
 * the expected values.
 */
#include "store/channel_tree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "support/temp_dir.h"

namespace {

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

// Puts 53 bytes in front of the body: 39 of declaration and line end, 14 of opening tags. The cut
// at a fixed length in BrokenFilesGiveWhatWasReadBeforeTheFault depends on this.
std::string Config(const std::string& treeBody) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<config><tree>" + treeBody +
         "</tree></config>\n";
}

class ChannelTreeTest : public ::testing::Test {
 protected:
  ChannelTree Read(const std::string& content) {
    WriteFileBytes(Path(), content);
    return LoadChannelTree(Path());
  }
  ChannelTree RoundTrip(const ChannelTree& tree) {
    EXPECT_TRUE(SaveChannelTree(tree, Path()));
    return LoadChannelTree(Path());
  }
  std::string Path() const { return dir_.File("config.xml"); }

  TempDir dir_;
};

TEST_F(ChannelTreeTest, MissingFileGivesAnEmptyTreeAndWritesAnEmptyOne) {
  ChannelTree tree = LoadChannelTree(Path());
  EXPECT_TRUE(tree.roots.empty());
  EXPECT_TRUE(tree.entries.empty());
  ASSERT_TRUE(SaveChannelTree(tree, Path()));
  const std::string written = ReadFileBytes(Path());
  EXPECT_NE(written.find("<?xml version=\"1.0\" encoding=\"utf-8\" ?>"), std::string::npos);
  EXPECT_NE(written.find("<config>"), std::string::npos);
  EXPECT_NE(written.find("<tree />"), std::string::npos);
}

TEST_F(ChannelTreeTest, ChannelWithOnlyALinkTakesTheInitialValues) {
  ChannelTree tree = Read(Config("<channel><link>http://a/rss</link></channel>"));
  ASSERT_EQ(tree.entries.size(), 1u);
  const ChannelEntry& e = tree.entries[0];
  EXPECT_EQ(e.strName, "");
  EXPECT_EQ(e.strLink, "http://a/rss");
  // An absent element leaves the record's initial value, so TTU is 60 here, while a TTU element
  // that holds "abc" gives 0 in the next test.
  EXPECT_EQ(e.nTTU, 60);
  EXPECT_EQ(e.nMaxNewsNum, 500);
  EXPECT_EQ(e.nAllNewsNum, 0);
  EXPECT_EQ(e.bSelected, 0);
  EXPECT_EQ(ChannelLabel(e), "(0/0)");
}

TEST_F(ChannelTreeTest, NumbersAreReadTheWayAtoiReadsThem) {
  // Leading blanks are skipped, a sign is taken, and reading stops at the first character that is
  // no digit: "250 items" gives 250 and "abc" gives 0. A number past the int range ends at the
  // largest int, so 99999999999 gives 2147483647. Negative values pass unchanged, so users of
  // these fields cannot count on them being positive.
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"abc", 0}, {"250 items", 250}, {"  42", 42},
               {"-5", -5}, {"+7x", 7},         {"99999999999", 2147483647}};
  for (const Case& c : cases) {
    ChannelTree tree = Read(Config(std::string("<channel><link>l</link><TTU>") + c.text +
                                   "</TTU><MaxNewsNum>" + c.text + "</MaxNewsNum></channel>"));
    ASSERT_EQ(tree.entries.size(), 1u);
    EXPECT_EQ(tree.entries[0].nTTU, c.value) << c.text;
    EXPECT_EQ(tree.entries[0].nMaxNewsNum, c.value) << c.text;
  }
}

TEST_F(ChannelTreeTest, EveryFieldIsReadInAnyOrderAndWrittenBack) {
  ChannelTree tree = Read(
      Config("<folder name='g' open='1'><channel><MaxNewsNum>250</MaxNewsNum><Selected>7</Selected>"
             "<TTU>30</TTU><UnReadNewsNum>3</UnReadNewsNum><AllNewsNum>25</AllNewsNum>"
             "<link>http://a/</link><name>n</name></channel></folder>"));
  // Both trees are made before the loop body first runs, so the file already holds the saved form
  // while the tree from the original text is checked.
  for (const ChannelTree& t : {tree, RoundTrip(tree)}) {
    ASSERT_EQ(t.entries.size(), 1u);
    const ChannelEntry& e = t.entries[0];
    EXPECT_EQ(e.strName, "n");
    EXPECT_EQ(e.strLink, "http://a/");
    EXPECT_EQ(e.nAllNewsNum, 25);
    EXPECT_EQ(e.nUnReadNewsNum, 3);
    EXPECT_EQ(e.bSelected, 7);
    EXPECT_EQ(e.nTTU, 30);
    EXPECT_EQ(e.nMaxNewsNum, 250);
  }
  // Selected keeps the number it was read with; writing it as a plain flag would turn 7 into 1.
  EXPECT_NE(ReadFileBytes(Path()).find("<Selected>7</Selected>"), std::string::npos);
}

// The encoding choice follows the seven known fields, and only when it is not automatic, so a
// tree without choices is written as before.
TEST_F(ChannelTreeTest, EncodingChoiceIsWrittenLastAndOnlyWhenChosen) {
  ChannelTree tree;
  ChannelEntry chosen;
  chosen.strLink = "http://a/";
  chosen.strEncoding = "GB18030";
  tree.AddChannel(chosen);
  ChannelEntry automatic;
  automatic.strLink = "http://b/";
  tree.AddChannel(automatic);
  const ChannelTree back = RoundTrip(tree);
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[0].strEncoding, "GB18030");
  EXPECT_EQ(back.entries[1].strEncoding, "");
  const std::string written = ReadFileBytes(Path());
  EXPECT_NE(written.find("<MaxNewsNum>500</MaxNewsNum>\n      <encoding>GB18030</encoding>\n"
                         "    </channel>"),
            std::string::npos)
      << written;
  EXPECT_EQ(written.find("<encoding>"), written.rfind("<encoding>"));
}

// A synced channel carries its server feed id (negative once the server lost the feed); a
// channel of this reader only is written without the element, as before. A lost feed written
// with its negative id alone (before <gone> knew it) reads as gone.
TEST_F(ChannelTreeTest, SyncFeedIdIsWrittenOnlyForSyncedChannels) {
  ChannelTree tree;
  // Zero means the channel has no server feed and is the value for which no element is written.
  // nGone keeps its initial value in all three records, so the mark expected below for -7 can come
  // only from the sign of the id.
  for (const int id : {12, -7, 0}) {
    ChannelEntry entry;
    entry.strLink = "http://a/" + std::to_string(id);
    entry.nSyncFeedId = id;
    tree.AddChannel(entry);
  }
  const ChannelTree back = RoundTrip(tree);
  ASSERT_EQ(back.entries.size(), 3u);
  EXPECT_EQ(back.entries[0].nSyncFeedId, 12);
  EXPECT_EQ(back.entries[1].nSyncFeedId, -7);
  EXPECT_EQ(back.entries[2].nSyncFeedId, 0);
  EXPECT_EQ(back.entries[0].nGone, kChannelLive);
  EXPECT_EQ(back.entries[1].nGone, kGoneFromSyncServer);
  EXPECT_EQ(back.entries[2].nGone, kChannelLive);
  const std::string written = ReadFileBytes(Path());
  EXPECT_NE(written.find("<syncFeedId>12</syncFeedId>"), std::string::npos) << written;
  EXPECT_NE(written.find("<syncFeedId>-7</syncFeedId>"), std::string::npos) << written;
  EXPECT_EQ(written.find("<syncFeedId>0"), std::string::npos) << written;
}

// A feed behind a password keeps its user (never the password), a gone feed its mark; other
// channels are written as before.
TEST_F(ChannelTreeTest, UserAndGoneMarkAreWrittenOnlyWhenThere) {
  ChannelTree tree;
  ChannelEntry behind;
  behind.strLink = "http://a/auth.xml";
  behind.strUser = Utf8ToAnsi("张三", true);
  tree.AddChannel(behind);
  ChannelEntry gone;
  gone.strLink = "http://a/gone.xml";
  gone.nGone = kGoneAfterFailures;
  tree.AddChannel(gone);
  ChannelEntry plain;
  plain.strLink = "http://a/plain.xml";
  tree.AddChannel(plain);
  const ChannelTree back = RoundTrip(tree);
  ASSERT_EQ(back.entries.size(), 3u);
  EXPECT_EQ(back.entries[0].strUser, behind.strUser);
  EXPECT_EQ(back.entries[1].nGone, kGoneAfterFailures);
  EXPECT_EQ(back.entries[2].strUser, "");
  EXPECT_EQ(back.entries[2].nGone, kChannelLive);
  const std::string written = ReadFileBytes(Path());
  EXPECT_NE(written.find("<user>张三</user>"), std::string::npos) << written;
  // The mark is stored as its number, so the values of the gone constants belong to the file
  // format; renumbering them would change the meaning of files already saved.
  EXPECT_NE(written.find("<gone>2</gone>"), std::string::npos) << written;
  EXPECT_EQ(written.find("<user>"), written.rfind("<user>")) << written;
  EXPECT_EQ(written.find("<gone>"), written.rfind("<gone>")) << written;
}

TEST_F(ChannelTreeTest, NestedGroupsAndTopLevelChannelsKeepTheirPlaces) {
  ChannelTree tree = Read(
      Config("<channel><link>top</link></channel>"
             "<folder name='outer' open='1'>"
             "  <channel><link>in-outer</link></channel>"
             "  <folder name='inner' open='0'><channel><link>in-inner</link></channel></folder>"
             "  <channel><link>after-inner</link></channel>"
             "</folder>"
             "<folder name='empty' open='1'/>"));
  for (const ChannelTree& t : {tree, RoundTrip(tree)}) {
    ASSERT_EQ(t.roots.size(), 3u);
    EXPECT_FALSE(t.roots[0].isGroup);
    EXPECT_EQ(t.entries[t.roots[0].entry].strLink, "top");
    const ChannelTreeNode& outer = t.roots[1];
    EXPECT_TRUE(outer.isGroup);
    EXPECT_EQ(outer.name, "outer");
    EXPECT_TRUE(outer.open);
    ASSERT_EQ(outer.children.size(), 3u);
    EXPECT_EQ(t.entries[outer.children[0].entry].strLink, "in-outer");
    EXPECT_EQ(outer.children[1].name, "inner");
    EXPECT_FALSE(outer.children[1].open);
    EXPECT_EQ(t.entries[outer.children[1].children[0].entry].strLink, "in-inner");
    // Numbers follow the file and not the depth: top is 0, in-outer 1, in-inner 2 and after-inner
    // 3, so the third child of outer has record 3.
    EXPECT_EQ(t.entries[outer.children[2].entry].strLink, "after-inner");
    EXPECT_TRUE(t.roots[2].open);
    EXPECT_TRUE(t.roots[2].children.empty());
    // Records are numbered in the order of the file.
    EXPECT_EQ(t.entries[3].strLink, "after-inner");
  }
}

TEST_F(ChannelTreeTest, NamesTravelAsUtf8AndMarkupIsEscaped) {
  ChannelTree tree;
  ChannelTreeNode& group = tree.AddGroup("A&B <x>", true);
  ChannelEntry entry;
  entry.strName = Cp("新闻 \"&\"");
  entry.strLink = "http://example.com/?a=1&b=\xD6\xD0";  // an address's bytes stay as they are
  tree.AddChannel(entry, &group);
  ChannelTree back = RoundTrip(tree);
  const std::string file = ReadFileBytes(Path());
  EXPECT_NE(file.find("name=\"A&amp;B &lt;x&gt;\""), std::string::npos);
  EXPECT_NE(file.find("新闻"), std::string::npos);
  // Links are not converted the way names are. D6 D0 is not valid UTF-8 but stands raw in a file
  // that declares utf-8, so loading has to give such bytes back unchanged.
  EXPECT_NE(file.find("b=\xD6\xD0"), std::string::npos);
  ASSERT_EQ(back.roots.size(), 1u);
  EXPECT_EQ(back.roots[0].name, "A&B <x>");
  EXPECT_EQ(back.entries[0].strName, entry.strName);
  EXPECT_EQ(back.entries[0].strLink, entry.strLink);
}

// Texts that look like references, quotes and control characters come back exactly as written.
TEST_F(ChannelTreeTest, TextsThatLookLikeReferencesReadBackAsWritten) {
  // Each text passes through an attribute, a name and a link. With a bare & on writing, "A&#x41;"
  // would come back as "AA"; a bare tab in an attribute would come back as a space, because XML
  // parsers normalise white space there.
  const std::string names[] = {"A&#x41;", "&#20013;&amp;", "it's \"q\"", "tab\there", "&"};
  ChannelTree tree;
  for (const std::string& name : names) {
    ChannelTreeNode& group = tree.AddGroup(name, false);
    ChannelEntry entry;
    entry.strName = name;
    entry.strLink = "http://example.com/?q=" + name;
    tree.AddChannel(entry, &group);
  }
  ChannelTree back = RoundTrip(tree);
  ASSERT_EQ(back.roots.size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(back.roots[i].name, names[i]);
    EXPECT_EQ(back.entries[i].strName, names[i]);
    EXPECT_EQ(back.entries[i].strLink, "http://example.com/?q=" + names[i]);
  }
}

TEST_F(ChannelTreeTest, MissingAttributesAndUnknownElementsAreTolerated) {
  ChannelTree tree = Read(
      Config("<!-- a comment --> text between <bookmark><channel><link>skipped</link></channel>"
             "</bookmark><folder><channel><link>kept</link><name><!--c--></name></channel></folder>"
             "<Channel><link>wrong case</link></Channel>"));
  // The folder is the one root: bookmark is skipped together with the channel inside it, and
  // Channel is unknown because element names are case-sensitive. The folder's absent name reads as
  // empty and its absent open as closed.
  ASSERT_EQ(tree.roots.size(), 1u);
  EXPECT_EQ(tree.roots[0].name, "");
  EXPECT_FALSE(tree.roots[0].open);
  ASSERT_EQ(tree.entries.size(), 1u);
  EXPECT_EQ(tree.entries[0].strLink, "kept");
}

TEST_F(ChannelTreeTest, BrokenFilesGiveWhatWasReadBeforeTheFault) {
  EXPECT_TRUE(Read("").roots.empty());
  EXPECT_TRUE(Read("not xml").roots.empty());
  // A channel directly under config is not taken, since channels count only inside the tree
  // element.
  EXPECT_TRUE(Read("<config><channel><link>x</link></channel></config>").roots.empty());
  // The first channel ends at byte 90, 53 in front of it and 37 of its own. The cut at 105 falls
  // right after the second channel's opening link tag, so even "sec" is gone. The test accepts the
  // second channel being kept or dropped, hence GE.
  ChannelTree cut =
      Read(Config("<channel><link>first</link></channel><channel><link>sec").substr(0, 105));
  ASSERT_GE(cut.entries.size(), 1u);
  EXPECT_EQ(cut.entries[0].strLink, "first");
  // Nesting past the limit is cut there; the groups above it are read.
  std::string deep;
  for (int i = 0; i < 50000; ++i)
    deep += "<folder name=\"g\">";
  const ChannelTree tree = Read(Config("<channel><link>top</link></channel>" + deep));
  ASSERT_EQ(tree.entries.size(), 1u);
  ASSERT_EQ(tree.roots.size(), 2u);
  EXPECT_EQ(tree.roots[1].name, "g");
}

// Six channels as the reader writes them, with one of the names (or the file around them)
// spoiled the way editors, disks and other programs spoil files.
std::string SixChannels(const std::string& third, const std::string& prolog = "") {
  std::string body;
  // The spoiled name has index 2, with two whole channels before it and three after, so the number
  // of records read tells whether reading got past the fault.
  const std::string names[] = {"一", "二", third, "四", "五", "六"};
  for (int i = 0; i < 6; ++i)
    body += "<channel><name>" + names[i] + "</name><link>http://h/" + std::to_string(i) +
            ".xml</link></channel>\n";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + prolog +
         "<config><tree><folder name=\"组\" open=\"1\">\n" + body + "</folder></tree></config>\n";
}

TEST_F(ChannelTreeTest, DamageIsToldAndEverythingReadableIsRead) {
  std::string deep;
  for (int i = 0; i < 100000; ++i)
    deep += "<x>";
  // damaged and channels vary independently. The stray '<' ends the reading, which leaves 3: the
  // two channels before it and the spoiled one. A NUL, a DOCTYPE with a subset or open elements
  // after the root cost no channel but are still reported as damage. A GBK name, a DOCTYPE without
  // a subset and a blank file are not damage.
  const struct {
    const char* what;
    std::string bytes;
    bool damaged;
    size_t channels;
    // The NUL case passes its length, 3 + 1 + 3 = 7 bytes, because a string made from the literal
    // alone would end at the NUL; the expected name has the NUL dropped. FF FE becomes two U+FFFD
    // characters, one for each byte, three bytes apiece in UTF-8.
    const char* thirdName;  // UTF-8; null: not checked
  } cases[] = {
      {"a stray '<' in a name", SixChannels("a<b"), true, 3, nullptr},
      {"a NUL byte in a name", SixChannels(std::string("三\0三", 7)), true, 6, "三三"},
      {"a name in GBK", SixChannels(Cp("科技博客")), false, 6, "科技博客"},
      {"a DOCTYPE with a subset",
       SixChannels("三", "<!DOCTYPE config [ <!ELEMENT config ANY> ]>\n"), true, 6, "三"},
      {"an external entity",
       SixChannels("&e;", "<!DOCTYPE config [ <!ENTITY e SYSTEM \"file:///etc/passwd\"> ]>\n"),
       true, 6, nullptr},
      {"nesting without end", SixChannels("三") + deep, true, 6, "三"},
      {"bytes of no encoding", SixChannels("\xFF\xFE"), true, 6, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"not XML", "this is no tree", true, 0, nullptr},
      {"another root", "<?xml version=\"1.0\"?><opml/>", true, 0, nullptr},
      {"a DOCTYPE without a subset", SixChannels("三", "<!DOCTYPE config SYSTEM \"c.dtd\">\n"),
       false, 6, "三"},
      {"blank", " \n\t\n", false, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(Path(), c.bytes);
    ChannelTreeReading reading;
    const ChannelTree tree = LoadChannelTree(Path(), reading);
    EXPECT_TRUE(reading.exists);
    EXPECT_EQ(reading.damaged, c.damaged);
    EXPECT_EQ(tree.entries.size(), c.channels);
    // The count above is only an EXPECT, so the test runs on after a mismatch and the third record
    // may not exist.
    if (c.thirdName && tree.entries.size() > 2) {
      EXPECT_EQ(tree.entries[2].strName, Cp(c.thirdName));
    }
    // Nothing outside the file is ever read into it.
    for (const ChannelEntry& entry : tree.entries)
      EXPECT_EQ(entry.strName.find("root:"), std::string::npos);
  }
  ChannelTreeReading reading;
  LoadChannelTree(dir_.File("missing.xml"), reading);
  EXPECT_FALSE(reading.exists);
  EXPECT_FALSE(reading.damaged);
  // A folder where the file should be cannot be read, and is no empty tree to write over.
  ASSERT_EQ(mkdir(dir_.File("folder.xml").c_str(), 0755), 0);
  // reading is used again here and had damaged false after the missing file, so the load itself
  // has to set it.
  EXPECT_TRUE(LoadChannelTree(dir_.File("folder.xml"), reading).entries.empty());
  EXPECT_TRUE(reading.damaged);
}

TEST_F(ChannelTreeTest, ReadOnlyFileIsMadeWritableAndReplaced) {
  WriteFileBytes(Path(), Config(""));
  chmod(Path().c_str(), 0444);
  ChannelTree tree;
  ChannelEntry entry;
  entry.strLink = "http://new/";
  tree.AddChannel(entry);
  ASSERT_TRUE(SaveChannelTree(tree, Path()));
  struct stat st;
  stat(Path().c_str(), &st);
  // This is the owner's write bit, which chmod 0444 took away above; a replacement that copied the
  // old mode would fail here.
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(LoadChannelTree(Path()).entries.at(0).strLink, "http://new/");
}

TEST_F(ChannelTreeTest, FailedWriteIsReportedAndTouchesNothing) {
  WriteFileBytes(Path(), Config("<channel><link>old</link></channel>"));
  ChannelTree tree;
  // A folder that cannot be made: its parent is a file.
  EXPECT_FALSE(SaveChannelTree(tree, Path() + "/config.xml"));
  // The file at Path() is the parent in the failed save, so making the folder must neither remove
  // nor replace it.
  EXPECT_EQ(LoadChannelTree(Path()).entries.at(0).strLink, "old");
}

}  // namespace
