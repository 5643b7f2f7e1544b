#include "platform/paths.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace {

class AppDirTest : public ::testing::Test {
 protected:
  ~AppDirTest() override { SetAppDirOverride(""); }
};

TEST_F(AppDirTest, OverrideComesFirstThenTheEnvironment) {
  EnvGuard home("GLEANPOST_HOME", "/from/env");
  EXPECT_EQ(GetAppDir(), "/from/env/");
  SetAppDirOverride("/from/option");
  EXPECT_EQ(GetAppDir(), "/from/option/");
  EXPECT_EQ(GetDataDir(), "/from/option/Data/");
  SetAppDirOverride("");
  EXPECT_EQ(GetAppDir(), "/from/env/");
}

TEST_F(AppDirTest, WithoutEitherIsTheWritableExecutableFolder) {
  EnvGuard home("GLEANPOST_HOME", std::nullopt);
  // The test program's own folder is the build folder, which is writable.
  EXPECT_EQ(GetAppDir(), GetExecutableDir());
  EXPECT_EQ(GetAppDir().back(), '/');
}

TEST(FileExists, IsTrueOnlyForReadableRegularFiles) {
  TempDir dir;
  WriteFileBytes(dir.File("f"), "x");
  EXPECT_TRUE(FileExists(dir.File("f")));
  EXPECT_FALSE(FileExists(dir.File("missing")));
  EXPECT_FALSE(FileExists(dir.Path()));
  EXPECT_FALSE(FileExists(""));
}

TEST(EnsureDirectory, CreatesMissingParents) {
  TempDir dir;
  EXPECT_TRUE(EnsureDirectory(dir.File("a/b/c/")));
  struct stat st;
  ASSERT_EQ(stat(dir.File("a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_TRUE(EnsureDirectory(dir.File("a/b/c")));
  WriteFileBytes(dir.File("file"), "x");
  EXPECT_FALSE(EnsureDirectory(dir.File("file")));
}

TEST(DirectoryOf, CutsAtTheLastSlash) {
  EXPECT_EQ(DirectoryOf("/a/b/c"), "/a/b");
  EXPECT_EQ(DirectoryOf("/c"), "/");
  EXPECT_EQ(DirectoryOf("c"), ".");
}

}  // namespace
