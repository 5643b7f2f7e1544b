// A channel's step whose merge leaves the stored document as the file holds it writes nothing:
// neither the data file nor its validators are replaced. Anything that differs (in the items,
// the channel's header, the item limit or the validators) still reaches the file.

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fetch/update_test_support.h"
#include "fetch/update_worker.h"
#include "store/data_file_name.h"
#include "store/http_validators.h"
#include "store/read_flag_save.h"

namespace {

const std::string kUrl = "http://127.0.0.1:9/feed.xml";

// Who a file is: a replacement is a new inode; a write in place would change the time, which
// the test first sets far in the past.
struct FileIdentity {
  ino_t inode = 0;
  time_t modified = 0;
  bool operator==(const FileIdentity& other) const {
    return inode == other.inode && modified == other.modified;
  }
};

FileIdentity IdentityOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return FileIdentity{st.st_ino, st.st_mtime};
}

void SetLongAgo(const std::string& path) {
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

CRssDoc Feed(const std::string& text, int limit = 500) {
  CRssDoc fresh;
  EXPECT_EQ(fresh.Load(kUrl, text, limit), "");
  return fresh;
}

// One merge step of `fresh` with `validators`, as the update makes it.
std::string Step(CRssDoc fresh, const HttpValidators& validators, int limit = 500) {
  CRssDoc stored;
  RssItemArray newItems;
  MergeOptions options;
  options.validators = &validators;
  return MergeIntoDataFile(kUrl, limit, fresh, stored, newItems, options);
}

CRssDoc Stored() {
  CRssDoc doc;
  EXPECT_EQ(doc.ReadDataFile(DataFilePath(kUrl)), "");
  return doc;
}

std::string WithTitle(std::string feed, const std::string& from, const std::string& to) {
  feed.replace(feed.find(from), from.size(), to);
  return feed;
}

TEST(UnchangedStepTest, OnlyAStepThatChangesSomethingReplacesItsFiles) {
  const std::vector<std::string> links = {"http://x/1", "http://x/2", "http://x/3"};
  const std::string feed = FeedWithLinks(links);
  const HttpValidators validators{"\"v1\"", "Tue, 22 Dec 2026 10:00:00 GMT"};
  struct Case {
    const char* name;
    std::function<void()> meanwhile;  // what happens to the stored channel before the step
    std::string fresh;
    int limit;
    HttpValidators validators;
    bool dataReplaced;
    bool validatorsReplaced;
    std::function<void(const CRssDoc&)> check;  // of the data file after the step
  };
  const std::vector<Case> cases = {
      {"the same feed again", nullptr, feed, 500, validators, false, false,
       [](const CRssDoc& doc) { EXPECT_EQ(doc.GetItemCount(), 3); }},
      {"a new item", nullptr,
       FeedWithLinks({"http://x/1", "http://x/2", "http://x/3", "http://x/4"}), 500, validators,
       true, false, [](const CRssDoc& doc) { EXPECT_EQ(doc.GetItemCount(), 4); }},
      {"an item's title changed", nullptr,
       WithTitle(feed, "<title>http://x/2</title>", "<title>二</title>"), 500, validators, true,
       false, [](const CRssDoc& doc) { EXPECT_EQ(AnsiToUtf8(doc.GetItem(1).m_strTitle), "二"); }},
      {"the channel's title changed", nullptr,
       WithTitle(feed, "<title>t</title>", "<title>频道</title>"), 500, validators, true, false,
       [](const CRssDoc& doc) { EXPECT_EQ(AnsiToUtf8(doc.m_info.m_strTitle), "频道"); }},
      {"the item limit lowered", nullptr, feed, 2, validators, true, false,
       [](const CRssDoc& doc) { EXPECT_EQ(doc.GetItemCount(), 2); }},
      {"an item read meanwhile",
       [] {
         CRssDoc shown = Stored();
         shown.MarkRead(1);
         ASSERT_EQ(SaveReadFlags(shown), "");
       },
       feed, 500, validators, false, false,
       [](const CRssDoc& doc) {
         EXPECT_EQ(doc.GetItem(0).m_bRead, 0);
         EXPECT_EQ(doc.GetItem(1).m_bRead, 1);
       }},
      {"new validators for the same body", nullptr, feed, 500,
       HttpValidators{"\"v2\"", validators.lastModified}, false, true,
       [](const CRssDoc& doc) { EXPECT_EQ(doc.GetItemCount(), 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StateFolder state;
    ASSERT_EQ(Step(Feed(feed), validators), "");
    if (c.meanwhile) c.meanwhile();
    const std::string dataPath = DataFilePath(kUrl);
    const std::string validatorsPath = HttpValidatorsPath(kUrl);
    SetLongAgo(dataPath);
    SetLongAgo(validatorsPath);
    const FileIdentity data = IdentityOf(dataPath);
    const FileIdentity kept = IdentityOf(validatorsPath);

    ASSERT_EQ(Step(Feed(c.fresh, c.limit), c.validators, c.limit), "");

    EXPECT_EQ(!(IdentityOf(dataPath) == data), c.dataReplaced);
    EXPECT_EQ(!(IdentityOf(validatorsPath) == kept), c.validatorsReplaced);
    c.check(Stored());
    HttpValidators read;
    ASSERT_TRUE(ReadHttpValidators(kUrl, "", read));
    EXPECT_EQ(read.etag, c.validators.etag);
  }
}

TEST(UnchangedStepTest, AReadOnlyDataFileStillFailsItsStep) {
  StateFolder state;
  const std::string feed = FeedWithLinks({"http://x/1"});
  const HttpValidators validators{"\"v1\"", ""};
  ASSERT_EQ(Step(Feed(feed), validators), "");
  ASSERT_EQ(chmod(DataFilePath(kUrl).c_str(), 0444), 0);
  EXPECT_NE(Step(Feed(feed), validators), "");
  // The validators go with the failed save: the next update fetches the feed whole.
  HttpValidators read;
  EXPECT_FALSE(ReadHttpValidators(kUrl, "", read));
}

}  // namespace
