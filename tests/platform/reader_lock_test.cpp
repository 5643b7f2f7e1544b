#include "platform/reader_lock.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

TEST(ReaderLock, IsSeenWhileHeldAndGoneAfter) {
  TempDir dir;
  EXPECT_FALSE(IsReaderRunning(dir.Path()));  // no lock file yet
  {
    ReaderLock lock;
    ASSERT_TRUE(lock.Acquire(dir.Path()));
    EXPECT_TRUE(IsReaderRunning(dir.Path()));
    ReaderLock second;
    EXPECT_FALSE(second.Acquire(dir.Path()));  // a second reader on the same folder
  }
  // The file stays behind, but nobody holds it: as after a crash.
  EXPECT_FALSE(IsReaderRunning(dir.Path()));
  ReaderLock again;
  EXPECT_TRUE(again.Acquire(dir.Path()));
}

TEST(ReaderLock, AMissingFolderIsNoLock) {
  ReaderLock lock;
  EXPECT_EQ(lock.TryAcquire("/nonexistent/folder/"), ReaderLockState::kUnwritable);
  EXPECT_FALSE(IsReaderRunning("/nonexistent/folder/"));
}

// Only a live reader that holds the very lock counts as one: not a command holding it, not an
// id left in the file by a reader that has ended.
TEST(ReaderLock, AHolderIsAReaderOnlyWhileItHoldsTheLock) {
  TempDir dir;
  EXPECT_EQ(LockHoldingReader(dir.Path()), 0);
  {
    ReaderLock lock;
    ASSERT_EQ(lock.TryAcquire(dir.Path()), ReaderLockState::kTaken);
    lock.MarkAsReader();
    EXPECT_EQ(ReadFileBytes(dir.File(kReaderLockFileName)), std::to_string(getpid()) + "\n");
    ReaderLock second;
    EXPECT_EQ(second.TryAcquire(dir.Path()), ReaderLockState::kHeld);
    // This process is no reader (it is the test program), so it is taken for a command.
    EXPECT_EQ(LockHoldingReader(dir.Path()), 0);
  }
  EXPECT_EQ(ReadFileBytes(dir.File(kReaderLockFileName)), "");  // nothing stale is left
  WriteFileBytes(dir.File(kReaderLockFileName), "1\n");         // init is no reader either
  ReaderLock command;
  ASSERT_TRUE(command.Acquire(dir.Path()));
  EXPECT_EQ(LockHoldingReader(dir.Path()), 0);
}
