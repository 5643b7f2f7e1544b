#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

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

TEST(PrivateTempDir, IsOursAloneUnderTheRuntimeFolder) {
  TempDir runtime;
  EnvGuard xdg("XDG_RUNTIME_DIR", runtime.Path());
  const std::string dir = GetPrivateTempDir();
  EXPECT_EQ(dir, runtime.Path() + "gleanpost/");
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(GetPrivateTempDir(), dir);  // the same folder again
}

TEST(PrivateTempDir, OpenFolderIsClosedAndALinkIsNeverTaken) {
  TempDir tmp;
  EnvGuard xdg("XDG_RUNTIME_DIR", std::nullopt);
  EnvGuard tmpdir("TMPDIR", tmp.Path());
  const std::string usual = tmp.Path() + "gleanpost-" + std::to_string(getuid());

  // A folder of ours that someone left open is closed to others.
  ASSERT_EQ(mkdir(usual.c_str(), 0777), 0);
  chmod(usual.c_str(), 0777);
  EXPECT_EQ(GetPrivateTempDir(), usual + "/");
  struct stat st;
  ASSERT_EQ(stat(usual.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link planted at the usual name is not followed: a fresh folder is made instead.
  ASSERT_EQ(rmdir(usual.c_str()), 0);
  TempDir elsewhere;
  ASSERT_EQ(symlink(elsewhere.Path().c_str(), usual.c_str()), 0);
  const std::string dir = GetPrivateTempDir();
  EXPECT_NE(dir, usual + "/");
  EXPECT_EQ(dir.rfind(tmp.Path() + "gleanpost-", 0), 0u);
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  unlink(usual.c_str());
}
