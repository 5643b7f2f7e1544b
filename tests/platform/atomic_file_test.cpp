/*
 * Runs atomic file writes and the clean-up of stale temporary files against real folders. A writer
 * is constructed on a target path, fed by Write and finished by Commit; until Commit succeeds, the
 * old target has to stay as it was. Each outcome is read back from disk: the content, the mode
 * bits, and the number of folder entries, which would show a temporary file left behind. The
 * clean-up test sets file times back instead of waiting for files to grow old.
 */
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "support/temp_dir.h"

namespace {

// Leaves out "." and "..", which readdir reports too. A folder that cannot be opened counts as 0,
// so an expected 1 also shows that the folder was there.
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

// The mask drops the file type bits: 0100640, a regular file, becomes 0640.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(AtomicFileWriter, ReplacesTheFileWhole) {
  for (const FlushToDisk flush : {FlushToDisk::kYes, FlushToDisk::kNo}) {
    SCOPED_TRACE(flush == FlushToDisk::kYes ? "flushed" : "not flushed");
    TempDir dir;
    WriteFileBytes(dir.File("f"), "old content");
    ASSERT_EQ(chmod(dir.File("f").c_str(), 0640), 0);
    AtomicFileWriter writer(dir.File("f"), /*makeWritable=*/false, /*ownerOnly=*/false, flush);
    writer.Write("new ");
    writer.Write(std::string(200000, 'x'));  // more than one buffer
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadFileBytes(dir.File("f")), "new " + std::string(200000, 'x'));
    EXPECT_EQ(ModeOf(dir.File("f")), 0640u);
    EXPECT_EQ(EntryCount(dir.Path()), 1);  // no temporary file left
  }
}

TEST(AtomicFileWriter, AbandonedWriteLeavesTheOldFile) {
  TempDir dir;
  WriteFileBytes(dir.File("f"), "old content");
  {
    // The inner block destroys this writer without a Commit, so the checks below see what its
    // destructor leaves.
    AtomicFileWriter writer(dir.File("f"));
    writer.Write("half of a new");
  }
  EXPECT_EQ(ReadFileBytes(dir.File("f")), "old content");
  EXPECT_EQ(EntryCount(dir.Path()), 1);
}

TEST(AtomicFileWriter, FailedRenameReportsFailureAndCleansUp) {
  TempDir dir;
  // A folder stands at the target name, and a regular file cannot be renamed onto a folder. That
  // folder is the one entry counted below.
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

  // makeWritable adds the owner's write bit to the mode kept: 0444 | 0200 gives 0644.
  chmod(dir.File("f").c_str(), 0444);
  ASSERT_TRUE(WriteFileAtomically(dir.File("f"), "newer", /*makeWritable=*/true));
  EXPECT_EQ(ModeOf(dir.File("f")), 0644u);
}

// A file that holds secrets is the owner's alone, whatever the file it replaces allowed.
TEST(AtomicFileWriter, OwnerOnlyWritesMode0600) {
  TempDir dir;
  // The order matters: the first pass creates the file, and the second loosens that same file to
  // 0644 before replacing it.
  for (const bool existed : {false, true}) {
    if (existed) chmod(dir.File("f").c_str(), 0644);
    AtomicFileWriter writer(dir.File("f"), /*makeWritable=*/false, /*ownerOnly=*/true);
    writer.Write("secret");
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ModeOf(dir.File("f")), 0600u) << existed;
  }
}

}  // namespace

namespace {

// Sets both the access and the modification time to the given number of seconds before now.
void AgeFile(const std::string& path, int seconds) {
  struct timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

TEST(RemoveStaleTempFiles, RemovesOnlyLeftoversNobodyIsWriting) {
  TempDir dir;
  // A crash's leftover, old enough; a young one; a file that only looks similar; and a writer
  // that is still at work.
  WriteFileBytes(dir.File(".gp-write-crashed"), "half");
  AgeFile(dir.File(".gp-write-crashed"), 60);
  WriteFileBytes(dir.File(".gp-write-young"), "half");
  WriteFileBytes(dir.File("gp-write-not-ours"), "keep");
  AgeFile(dir.File("gp-write-not-ours"), 60);
  AtomicFileWriter live(dir.File("target"));
  ASSERT_TRUE(live.Ok());
  live.Write("in progress");
  DIR* d = opendir(dir.Path().c_str());
  std::string livePath;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // rfind with position 0 matches only at the start of the name. With the two planted names
    // ruled out, what remains is the live writer's temporary file.
    if (name.rfind(".gp-write-", 0) == 0 && name != ".gp-write-crashed" &&
        name != ".gp-write-young")
      livePath = dir.File(name);
  }
  closedir(d);
  ASSERT_FALSE(livePath.empty());
  // The live file now looks as old as the crashed one, so its age cannot be what spares it.
  AgeFile(livePath, 60);

  EXPECT_EQ(RemoveStaleTempFiles(dir.Path()), 1);
  EXPECT_FALSE(FileExists(dir.File(".gp-write-crashed")));
  EXPECT_TRUE(FileExists(dir.File(".gp-write-young")));
  EXPECT_TRUE(FileExists(dir.File("gp-write-not-ours")));
  EXPECT_TRUE(FileExists(livePath));
  // The commit works only if the clean-up left the writer's temporary file in place.
  ASSERT_TRUE(live.Commit());
  EXPECT_EQ(ReadFileBytes(dir.File("target")), "in progress");
}

TEST(RemoveStaleTempFiles, MissingFolderRemovesNothing) {
  EXPECT_EQ(RemoveStaleTempFiles("/nonexistent/folder/"), 0);
}
