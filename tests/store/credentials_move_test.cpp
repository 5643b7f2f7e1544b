#include "store/credentials_move.h"

#include <map>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/data_file_name.h"
#include "store/feed_address.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace {

class CredentialsMoveTest : public ::testing::Test {
 protected:
  CredentialsMoveTest() : home_("GLEANPOST_HOME", dir_.Path()) { EnsureDirectory(GetDataDir()); }

  static ChannelEntry Entry(const std::string& link) {
    ChannelEntry e;
    e.strName = Utf8ToAnsi("频道", true);
    e.strLink = link;
    return e;
  }
  void StoreFile(const std::string& url) {
    CRssDoc doc;
    doc.m_strUrl = url;
    RssItem item;
    item.m_strLink = "http://x/1";
    item.m_bRead = 1;
    doc.AddItem(item);
    ASSERT_EQ(doc.Save(), "");
  }
  KeepPassword Keeper() {
    return
        [this](const std::string& address, const std::string& user, const std::string& password) {
          if (!failWith_.empty()) return failWith_;
          kept_[FeedPasswordKey(address, user)] = password;
          return std::string();
        };
  }

  TempDir dir_;
  EnvGuard home_;
  std::map<std::string, std::string> kept_;
  std::string failWith_;
};

TEST_F(CredentialsMoveTest, ThePasswordGoesToTheStoreAndTheDataFileToTheBareName) {
  ChannelEntries entries{Entry("http://alice:s3cret@example.com/auth.xml"),
                         Entry("http://bob@example.com/user-only.xml"),
                         Entry("http://example.com/plain.xml")};
  ChannelEntry deleted = Entry("http://carol:pw@example.com/deleted.xml");
  deleted.bDeleted = 1;
  entries.push_back(deleted);
  StoreFile(entries[0].strLink);
  ASSERT_TRUE(HasAddressCredentials(entries));

  const CredentialsMoved moved = MoveCredentialsOut(entries, Keeper(), false);
  EXPECT_EQ(moved.moved, 2);
  EXPECT_TRUE(moved.failures.empty());
  EXPECT_EQ(entries[0].strLink, "http://example.com/auth.xml");
  EXPECT_EQ(entries[0].strUser, "alice");
  EXPECT_EQ(entries[1].strLink, "http://example.com/user-only.xml");
  EXPECT_EQ(entries[1].strUser, "bob");
  EXPECT_EQ(entries[2].strLink, "http://example.com/plain.xml");
  EXPECT_EQ(entries[3].strLink, deleted.strLink);  // deleted records are left alone
  EXPECT_EQ(kept_, (std::map<std::string, std::string>{{"feed/alice@example.com", "s3cret"}}));
  EXPECT_FALSE(HasAddressCredentials(entries));

  EXPECT_FALSE(FileExists(DataFilePath("http://alice:s3cret@example.com/auth.xml")));
  CRssDoc doc;
  ASSERT_EQ(doc.ReadDataFile(DataFilePath(entries[0].strLink)), "");
  EXPECT_EQ(doc.m_strUrl, entries[0].strLink);
  ASSERT_EQ(doc.GetItemCount(), 1);
  EXPECT_EQ(doc.GetItem(0).m_bRead, 1);
}

TEST_F(CredentialsMoveTest, APasswordTheStoreCannotKeepIsWrittenNowhereElse) {
  failWith_ = Utf8ToAnsi("密钥环已锁定。", true);
  const std::string address = "http://alice:s3cret@example.com/auth.xml";
  // Already in config.xml: left as it is, to be tried again.
  ChannelEntries stored{Entry(address)};
  CredentialsMoved moved = MoveCredentialsOut(stored, Keeper(), false);
  EXPECT_EQ(moved.moved, 0);
  ASSERT_EQ(moved.failures.size(), 1u);
  EXPECT_NE(AnsiToUtf8(moved.failures[0]).find("密钥环已锁定。"), std::string::npos);
  EXPECT_EQ(stored[0].strLink, address);
  // Coming in: the address goes bare, the password is forgotten, and the user is told.
  ChannelEntries coming{Entry(address)};
  moved = MoveCredentialsOut(coming, Keeper(), true);
  EXPECT_EQ(moved.moved, 1);
  ASSERT_EQ(moved.failures.size(), 1u);
  EXPECT_EQ(coming[0].strLink, "http://example.com/auth.xml");
  EXPECT_EQ(coming[0].strUser, "alice");
  EXPECT_TRUE(kept_.empty());
}

}  // namespace
