// A state folder written by the reader as it was before items carried their identity and data
// files had names of their own (tests/fixtures/state_written_before_item_identity: made by that
// version's gleanpost-cli "add" and "update" from the feeds beside it, served on 127.0.0.1:48622,
// with some items then marked read). Opened now, it must show every item and flag it held, and
// the next update of the same feeds must add nothing twice.

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fetch/update_worker.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_move.h"
#include "store/data_file_name.h"
#include "store/http_validators.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixture = std::string(GP_FIXTURES_DIR) + "/state_written_before_item_identity";
const std::string kServer = "http://127.0.0.1:48622/";

// The feed file each address was served from.
const std::map<std::string, std::string> kFeeds = {
    {kServer + "blog.xml", "blog.xml"},
    {kServer + "podcast.xml", "podcast.xml"},
    {kServer + "status.xml", "status.xml"},
    {kServer + "notes.xml", "notes.xml"},
    {kServer + "Feed.xml", "upper_case_Feed.xml"},
    {kServer + "feed.xml", "lower_case_feed.xml"},
};

// Title and read flag of each item, "title+" when read.
std::vector<std::string> Flags(const CRssDoc& doc) {
  std::vector<std::string> out;
  for (const RssItem& item : doc.m_items)
    out.push_back(AnsiToUtf8(item.m_strTitle) + (item.m_bRead ? "+" : "-"));
  return out;
}

class StateBeforeItemIdentityTest : public ::testing::Test {
 protected:
  StateBeforeItemIdentityTest() : home_("GLEANPOST_HOME", dir_.Path()) {
    fs::copy(kFixture, dir_.Path(), fs::copy_options::recursive);
  }

  // What the file of the earlier name held, read as that version read it.
  static CRssDoc Legacy(const std::string& name) {
    CRssDoc doc;
    EXPECT_EQ(doc.ReadDataFile(kFixture + "/Data/" + name), "");
    return doc;
  }

  static CRssDoc Stored(const std::string& url) {
    CRssDoc doc;
    EXPECT_EQ(doc.ReadDataFile(DataFilePath(url)), "") << url;
    return doc;
  }

  // The update's merge of the feed as served.
  static RssItemArray Update(const std::string& url) {
    CRssDoc fresh;
    fresh.m_strUrl = url;
    fresh.SetMaxItems(500);
    EXPECT_EQ(fresh.Parse(Fixture("state_written_before_item_identity/feeds/" + kFeeds.at(url))),
              "");
    CRssDoc stored;
    RssItemArray newItems;
    EXPECT_EQ(MergeIntoDataFile(url, 500, fresh, stored, newItems), "");
    return newItems;
  }

  TempDir dir_;
  EnvGuard home_;
};

TEST_F(StateBeforeItemIdentityTest, OpensWithEveryItemAndFlagAndUpdatesAddNothingTwice) {
  const ChannelTree tree = LoadChannelTree(ChannelTreePath());
  ASSERT_EQ(tree.entries.size(), 6u);
  const DataFileMoves moves = MoveLegacyDataFiles(tree.entries);
  EXPECT_EQ(moves.moved, 4);
  EXPECT_EQ(moves.shared, 1);

  const std::pair<std::string, std::string> own[] = {
      {"blog.xml", "12700148622blog"},
      {"podcast.xml", "12700148622podcast"},
      {"status.xml", "12700148622status"},
      {"notes.xml", "12700148622notes"},
  };
  for (const auto& [feed, legacyName] : own) {
    SCOPED_TRACE(feed);
    const std::string url = kServer + feed;
    const std::vector<std::string> before = Flags(Legacy(legacyName));
    EXPECT_EQ(Flags(Stored(url)), before);
    EXPECT_FALSE(fs::exists(GetDataDir() + legacyName));
    HttpValidators validators;
    EXPECT_TRUE(ReadHttpValidators(url, "", validators));  // moved with its file
    EXPECT_FALSE(validators.lastModified.empty());

    EXPECT_TRUE(Update(url).empty());
    const CRssDoc after = Stored(url);
    ASSERT_EQ(after.GetItemCount(), static_cast<int>(before.size()));
    for (int i = 0; i < after.GetItemCount(); ++i) {
      // The same items and flags; an item stored untitled now has its text's first words.
      const std::string flag = before[static_cast<size_t>(i)];
      EXPECT_EQ(after.GetItem(i).m_bRead != 0, flag.back() == '+') << flag;
      if (flag.size() > 1) {
        EXPECT_EQ(Flags(after)[static_cast<size_t>(i)], flag);
      }
    }
    EXPECT_TRUE(Update(url).empty());  // and the next one too
  }

  // What the reading now makes of the items stored before.
  const CRssDoc blog = Stored(kServer + "blog.xml");
  EXPECT_EQ(blog.GetItem(0).m_strLink, kServer + "posts/spring.html");
  EXPECT_NE(blog.GetItem(0).m_strDescription.find("img/spring.png"), std::string::npos);
  EXPECT_EQ(blog.GetItem(0).m_strAuthor, Utf8ToAnsi("林一", true));
  const CRssDoc podcast = Stored(kServer + "podcast.xml");
  ASSERT_EQ(podcast.GetItem(0).m_enclosures.size(), 1u);
  EXPECT_EQ(podcast.GetItem(0).m_enclosures[0].nLength, 12897484);
  const CRssDoc notes = Stored(kServer + "notes.xml");
  EXPECT_EQ(AnsiToUtf8(notes.GetItem(0).m_strTitle), "今天把书架整理了一遍，找到三本没读完的书。");
  // Status posts that share a link are three items, each with its own flag.
  EXPECT_EQ(Flags(Stored(kServer + "status.xml")),
            (std::vector<std::string>{"维护完成-", "计划维护+", "接口变慢-"}));
}

TEST_F(StateBeforeItemIdentityTest, AFileTwoAddressesSharedIsKeptAsideAndBothRefetch) {
  const std::string legacy = GetDataDir() + "12700148622feed";
  const std::string bytes = ReadFileBytes(legacy);
  MoveLegacyDataFiles(LoadChannelTree(ChannelTreePath()).entries);

  EXPECT_FALSE(fs::exists(legacy));
  EXPECT_FALSE(fs::exists(legacy + ".http"));
  std::vector<std::string> shared;
  for (const auto& entry : fs::directory_iterator(GetDataDir())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("12700148622feed.shared-", 0) == 0) shared.push_back(entry.path().string());
  }
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(ReadFileBytes(shared[0]), bytes);  // kept as it was, for the user

  // Neither channel is given the mixed items; each fetches its own feed whole.
  for (const char* feed : {"Feed.xml", "feed.xml"}) {
    SCOPED_TRACE(feed);
    const std::string url = kServer + feed;
    EXPECT_FALSE(FileExists(DataFilePath(url)));
    const RssItemArray added = Update(url);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(Stored(url).GetItemCount(), 1);
  }
  EXPECT_NE(Stored(kServer + "Feed.xml").GetItem(0).m_strTitle,
            Stored(kServer + "feed.xml").GetItem(0).m_strTitle);
}

TEST_F(StateBeforeItemIdentityTest, FilesMoveOnceAndAFileOfTheNewNameIsKept) {
  const ChannelTree tree = LoadChannelTree(ChannelTreePath());
  // A channel whose own file came meanwhile (its update ran first) keeps it.
  CRssDoc fresh;
  fresh.m_strUrl = kServer + "blog.xml";
  ASSERT_EQ(fresh.Save(), "");
  const DataFileMoves first = MoveLegacyDataFiles(tree.entries);
  EXPECT_EQ(first.moved, 3);
  EXPECT_EQ(Stored(kServer + "blog.xml").GetItemCount(), 0);
  EXPECT_TRUE(fs::exists(GetDataDir() + "12700148622blog"));

  const DataFileMoves again = MoveLegacyDataFiles(tree.entries);
  EXPECT_EQ(again.moved + again.shared, 0);
}

}  // namespace
