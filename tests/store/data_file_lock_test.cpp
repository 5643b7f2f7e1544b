#include "store/data_file_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

TEST(DataFileLock, TheHoldingThreadMayTakeItAgain) {
  TempDir dir;
  DataFileLock outer(dir.File("f"));
  DataFileLock inner(dir.File("f"));  // would never return if the lock were not re-entrant
  SUCCEED();
}

TEST(DataFileLock, OtherThreadsWait) {
  TempDir dir;
  std::atomic<bool> entered{false};
  std::thread other;
  {
    DataFileLock lock(dir.File("f"));
    other = std::thread([&] {
      DataFileLock theirs(dir.File("f"));
      entered = true;
    });
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_FALSE(entered);
  }
  other.join();
  EXPECT_TRUE(entered);
}

TEST(DataFileLock, OtherProcessesWait) {
  TempDir dir;
  const std::string path = dir.File("f");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    {
      DataFileLock lock(path);
      if (write(ready[1], "x", 1) != 1) _exit(1);
      usleep(300 * 1000);
      WriteFileBytes(path, "child");
    }
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  {
    // Comes only after the child has written and let go.
    DataFileLock lock(path);
    WriteFileBytes(path, "parent");
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(ReadFileBytes(path), "parent");
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
