#include "sync/sync_journal.h"

#include <csignal>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "store/item_identity.h"
#include "support/temp_dir.h"

namespace {

class SyncJournalTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.File("Sync/journal.json"); }
  std::vector<JournalEntry> Entries() const {
    std::vector<JournalEntry> entries;
    EXPECT_EQ(SyncJournal(Path()).Load(entries), "");
    return entries;
  }
  TempDir dir_;
};

TEST_F(SyncJournalTest, KeepsChangesInOrderWithOnlyTheLastStateOfAnItem) {
  SyncJournal journal(Path());
  ASSERT_EQ(journal.RecordFlags(3, {{"http://a/1", true}, {"http://a/2", true}}), "");
  ASSERT_EQ(journal.RecordFeedRead(3, 120), "");
  ASSERT_EQ(journal.RecordFlags(3, {{"http://a/1", false}}), "");
  ASSERT_EQ(journal.RecordFlags(4, {{"http://a/1", true}}), "");  // another feed's item
  ASSERT_EQ(journal.RecordUnsubscribe(5), "");
  ASSERT_EQ(journal.RecordFlags(0, {{"http://local/1", true}}), "");  // not synced: nothing

  const std::vector<JournalEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].key, "http://a/2");
  EXPECT_EQ(entries[1].kind, JournalEntry::kFeedRead);
  EXPECT_EQ(entries[1].upTo, 120);
  EXPECT_EQ(entries[2].key, "http://a/1");
  EXPECT_FALSE(entries[2].read);
  EXPECT_EQ(entries[3].feedId, 4);
  EXPECT_EQ(entries[4].kind, JournalEntry::kUnsubscribe);
  for (size_t i = 1; i < entries.size(); ++i)
    EXPECT_LT(entries[i - 1].seq, entries[i].seq);
}

// A sync removes what it sent; what was recorded meanwhile stays, and numbers never repeat.
TEST_F(SyncJournalTest, RemovingWhatWasSentKeepsLaterChanges) {
  SyncJournal journal(Path());
  ASSERT_EQ(journal.RecordFlags(3, {{"http://a/1", true}, {"http://a/2", true}}), "");
  const long long sent = Entries().back().seq;
  ASSERT_EQ(journal.RecordFlags(3, {{"http://a/3", true}}), "");
  ASSERT_EQ(journal.RemoveThrough(sent), "");
  std::vector<JournalEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].key, "http://a/3");
  ASSERT_EQ(journal.RemoveThrough(entries[0].seq), "");
  ASSERT_EQ(journal.RecordFlags(3, {{"http://a/4", true}}), "");
  entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_GT(entries[0].seq, sent + 1);
}

TEST_F(SyncJournalTest, DamagedJournalIsReportedAndNeverOverwritten) {
  EnsureDirectory(dir_.File("Sync"));
  WriteFileBytes(Path(), "{\"format\": \"Gleanpost sync journal 1\", \"entries\": [");
  SyncJournal journal(Path());
  std::vector<JournalEntry> entries;
  EXPECT_NE(journal.Load(entries), "");
  EXPECT_NE(journal.RecordFlags(3, {{"http://a/1", true}}), "");
  EXPECT_NE(journal.RemoveThrough(10), "");
  EXPECT_EQ(ReadFileBytes(Path()), "{\"format\": \"Gleanpost sync journal 1\", \"entries\": [");
}

// A process killed while it records: the journal is whole, and every change whose record had
// returned before the kill is in it.
TEST_F(SyncJournalTest, KillWhileRecordingLosesNoRecordedChange) {
  int acks[2];
  ASSERT_EQ(pipe(acks), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(acks[0]);
    SyncJournal journal(Path());
    for (int i = 0; i < 100000; ++i) {
      if (!journal.RecordFlags(7, {{"http://k/" + std::to_string(i), i % 2 == 0}}).empty())
        _exit(2);
      if (write(acks[1], &i, sizeof(i)) != sizeof(i)) _exit(3);
    }
    _exit(0);
  }
  close(acks[1]);
  int last = -1;
  int value = 0;
  while (last < 40 && read(acks[0], &value, sizeof(value)) == sizeof(value))
    last = value;
  kill(child, SIGKILL);
  while (read(acks[0], &value, sizeof(value)) == sizeof(value))
    last = value;  // acknowledged before the kill landed
  close(acks[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_GE(last, 40);

  std::set<std::string> keys;
  for (const JournalEntry& e : Entries())
    keys.insert(e.key);
  for (int i = 0; i <= last; ++i)
    EXPECT_TRUE(keys.count("http://k/" + std::to_string(i))) << i;
}

// A subscription made here waits like any change; made twice it goes once; a channel deleted
// before it went takes it back, so the sync does not bring the channel back.
TEST_F(SyncJournalTest, SubscriptionsWaitAndGoWithTheirChannel) {
  SetAppDirOverride(dir_.Path());
  ASSERT_EQ(RecordSyncedSubscribe("http://a/feed", 3), "");
  ASSERT_EQ(RecordSyncedSubscribe("http://b/feed", 0), "");
  ASSERT_EQ(RecordSyncedSubscribe("http://a/feed", 4), "");  // moved into another group first
  std::vector<JournalEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, JournalEntry::kSubscribe);
  EXPECT_EQ(entries[0].url, "http://b/feed");
  EXPECT_EQ(entries[1].url, "http://a/feed");
  EXPECT_EQ(entries[1].categoryId, 4);

  ChannelEntry deleted;
  deleted.strLink = "http://b/feed";  // no feed id yet
  ASSERT_EQ(RecordSyncedUnsubscribe(deleted), "");
  ChannelEntry gone;
  gone.strLink = "http://a/feed";
  gone.nSyncFeedId = -9;  // the server has it no more: nothing to send
  ASSERT_EQ(RecordSyncedUnsubscribe(gone), "");
  entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].url, "http://a/feed");
  SetAppDirOverride("");
}

// A journal written when items were named by their links still sends its flags: a link is
// the key of an item without a guid.
TEST_F(SyncJournalTest, FlagsRecordedByLinkAreReadAsKeys) {
  EnsureDirectory(dir_.File("Sync"));
  WriteFileBytes(
      Path(),
      "{\"format\": \"Gleanpost sync journal 1\", \"next\": 3, \"entries\": ["
      "{\"seq\": 1, \"kind\": \"flag\", \"feed\": 4, \"link\": \"http://a/1\", \"read\": 1},"
      "{\"seq\": 2, \"kind\": \"feed-read\", \"feed\": 4, \"upTo\": 9}]}");
  const std::vector<JournalEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, LinkKey("http://a/1"));
  EXPECT_TRUE(entries[0].read);
  ASSERT_EQ(SyncJournal(Path()).RecordFlags(4, {{LinkKey("http://a/1"), false}}), "");
  ASSERT_EQ(Entries().size(), 2u);  // the same item: only its last state stays
  EXPECT_FALSE(Entries().back().read);
}

}  // namespace
