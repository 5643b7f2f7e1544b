#include "platform/reader_lock.h"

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

TEST(ReaderLock, UnwritableFolderIsNoLock) {
  ReaderLock lock;
  EXPECT_FALSE(lock.Acquire("/nonexistent/folder/"));
  EXPECT_FALSE(IsReaderRunning("/nonexistent/folder/"));
}
