#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <regex>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(KeepCopyBeside, KeepsTheBytesTheModeAndTheTimeUnderANameThatSaysWhy) {
  TempDir dir;
  const std::string path = dir.File("config.xml");
  const std::string bytes("<config>\0<tree>", 15);
  WriteFileBytes(path, bytes);
  chmod(path.c_str(), 0640);
  const struct timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
  utimensat(AT_FDCWD, path.c_str(), old, 0);

  const std::string kept = KeepCopyBeside(path, "damaged");
  EXPECT_TRUE(std::regex_match(kept, std::regex(path + "\\.damaged-\\d{8}-\\d{6}"))) << kept;
  EXPECT_EQ(ReadFileBytes(kept), bytes);
  EXPECT_EQ(ReadFileBytes(path), bytes);  // the file itself is left as it is
  struct stat st {};
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtime, 1600000000);
  // Nothing else is left in the folder: no temporary file.
  EXPECT_EQ(FilesStartingWith(dir.Path()).size(), 2u);
}

TEST(KeepCopyBeside, NeverReplacesAnEarlierCopy) {
  TempDir dir;
  const std::string path = dir.File("data");
  std::vector<std::string> kept;
  for (const char* bytes : {"first", "second", "third"}) {
    WriteFileBytes(path, bytes);
    kept.push_back(KeepCopyBeside(path, "damaged"));
  }
  // Within one second the later names take a number; in any case all three are there.
  ASSERT_EQ(FilesStartingWith(path + ".damaged-").size(), 3u);
  EXPECT_EQ(ReadFileBytes(kept[0]), "first");
  EXPECT_EQ(ReadFileBytes(kept[1]), "second");
  EXPECT_EQ(ReadFileBytes(kept[2]), "third");
}

TEST(KeepCopyBeside, AFileThatCannotBeReadGivesNoCopy) {
  TempDir dir;
  EXPECT_EQ(KeepCopyBeside(dir.File("missing"), "damaged"), "");
  EXPECT_EQ(KeepCopyBeside(dir.Path(), "damaged"), "");  // a folder is no file
  EXPECT_EQ(FilesStartingWith(dir.Path()).size(), 0u);
}

}  // namespace
