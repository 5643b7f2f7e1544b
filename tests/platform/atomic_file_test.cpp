#include "platform/atomic_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

int EntryCount(const std::string& dir) {
  int count = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++count;
    }
    closedir(d);
  }
  return count;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(AtomicFileWriter, ReplacesTheFileWhole) {
  TempDir dir;
  WriteFileBytes(dir.File("f"), "old content");
  AtomicFileWriter writer(dir.File("f"));
  writer.Write("new ");
  writer.Write(std::string(200000, 'x'));  // more than one buffer
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "new " + std::string(200000, 'x'));
  EXPECT_EQ(EntryCount(dir.Path()), 1);  // no temporary file left
}

TEST(AtomicFileWriter, AbandonedWriteLeavesTheOldFile) {
  TempDir dir;
  WriteFileBytes(dir.File("f"), "old content");
  {
    AtomicFileWriter writer(dir.File("f"));
    writer.Write("half of a new");
  }
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "old content");
  EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(AtomicFileWriter, FailedRenameReportsFailureAndCleansUp) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("target").c_str(), 0755), 0);
  EXPECT_FALSE(WriteFileAtomically(dir.File("target"), "bytes"));
  EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(AtomicFileWriter, MissingFolderFails) {
  TempDir dir;
  AtomicFileWriter writer(dir.File("missing/f"));
  EXPECT_FALSE(writer.Ok());
  EXPECT_FALSE(writer.Commit());
}

TEST(AtomicFileWriter, KeepsThePermissionsOfTheReplacedFile) {
  TempDir dir;
  WriteFileBytes(dir.File("f"), "old");
  chmod(dir.File("f").c_str(), 0604);
  ASSERT_TRUE(WriteFileAtomically(dir.File("f"), "new"));
  EXPECT_EQ(ModeOf(dir.File("f")), 0604u);

  chmod(dir.File("f").c_str(), 0444);
  ASSERT_TRUE(WriteFileAtomically(dir.File("f"), "newer", /*makeWritable=*/true));
  EXPECT_EQ(ModeOf(dir.File("f")), 0644u);
}

}  // namespace
