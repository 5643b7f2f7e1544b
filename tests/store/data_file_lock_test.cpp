#include "store/data_file_lock.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "support/lock_waiters.h"
#include "support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

LockMaker FileLock(const std::string& path, DataFileLock::Purpose purpose = DataFileLock::kWrite) {
  return [path, purpose] { return std::make_unique<DataFileLock>(path, purpose); };
}

LockMaker FolderLock(const std::string& path) {
  return [path] { return std::make_unique<DataFileLock>(path, DataFileLock::kWholeFolder); };
}

TEST(DataFileLock, TheHoldingThreadMayTakeItAgain) {
  TempDir dir;
  // Each would never return if the lock were not re-entrant.
  {
    DataFileLock outer(dir.File("f"));
    DataFileLock inner(dir.File("f"));
    DataFileLock another(dir.File("g"));
  }
  DataFileLock folder(dir.File("f"), DataFileLock::kWholeFolder);
  DataFileLock file(dir.File("g"));
  DataFileLock again(dir.File("g"), DataFileLock::kWholeFolder);
  SUCCEED();
}

// Whether the thread `tid` sleeps in the kernel on a futex (the lock's condition variable).
bool ThreadWaits(pid_t tid) {
  std::ifstream wchan("/proc/self/task/" + std::to_string(tid) + "/wchan");
  std::string where;
  std::getline(wchan, where);
  return where.find("futex") != std::string::npos;
}

// A lock held by this thread and one asked for by another thread of the process: the other
// waits, or gets it at once.
TEST(DataFileLock, EachFileHasItsOwnLockAndTheFolderHasOneOverAll) {
  TempDir dir;
  const std::string a = dir.File("a");
  const std::string b = dir.File("b");
  const struct {
    const char* what;
    LockMaker held;
    LockMaker asked;
    bool waits;
  } cases[] = {
      {"the same file", FileLock(a), FileLock(a), true},
      {"the same file, to read", FileLock(a), FileLock(a, DataFileLock::kRead), true},
      {"another file", FileLock(a), FileLock(b), false},
      {"another file, to read", FileLock(a), FileLock(b, DataFileLock::kRead), false},
      {"the folder while a file is held", FileLock(a), FolderLock(a), true},
      {"a file while the folder is held", FolderLock(a), FileLock(b), true},
      {"the folder while it is held", FolderLock(a), FolderLock(b), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<DataFileLock> held = c.held();
    std::atomic<pid_t> tid{0};
    std::atomic<bool> got{false};
    std::thread asker([&] {
      tid = static_cast<pid_t>(syscall(SYS_gettid));
      std::unique_ptr<DataFileLock> mine = c.asked();
      got = true;
    });
    // Either it gets the lock while this one is held, or it is seen asleep waiting for it.
    while (!got && (tid == 0 || !ThreadWaits(tid)))
      std::this_thread::yield();
    EXPECT_EQ(got.load(), !c.waits);
    held.reset();
    asker.join();
    EXPECT_TRUE(got);
  }
}

// The same between processes (the reader and the tool): the waits are seen in /proc/locks.
TEST(DataFileLock, BetweenProcessesEachFileHasItsOwnLockAndTheFolderHasOneOverAll) {
  TempDir dir;
  const std::string a = dir.File("a");
  const std::string b = dir.File("b");
  const struct {
    const char* what;
    LockMaker held;
    LockMaker asked;
    bool waits;
  } cases[] = {
      {"the same file", FileLock(a), FileLock(a), true},
      {"another file", FileLock(a), FileLock(b), false},
      {"another file, to read", FileLock(a), FileLock(b, DataFileLock::kRead), false},
      {"the folder while a file is held", FileLock(a), FolderLock(a), true},
      {"a file while the folder is held", FolderLock(a), FileLock(b), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HoldingProcess holder(c.held);
    ASSERT_TRUE(holder.Holds());
    std::atomic<bool> got{false};
    std::thread asker([&] {
      std::unique_ptr<DataFileLock> mine = c.asked();
      got = true;
    });
    EXPECT_EQ(DoneBeforeAnyoneWaitsForLockOf(dir.File(".lock"), [&] { return got.load(); }),
              !c.waits);
    holder.LetGo();
    asker.join();
    EXPECT_TRUE(got);
  }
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
