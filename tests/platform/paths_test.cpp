#include "platform/paths.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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

// When the usual name is taken, a run makes one fresh folder however often it asks, and the
// folder is gone with its files once the run has ended.
TEST(PrivateTempDir, AFreshFolderIsMadeOncePerRunAndRemovedAtItsEnd) {
  TempDir tmp;
  WriteFileBytes(tmp.File("gleanpost-" + std::to_string(getuid())), "someone else's");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A run of its own.
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    const std::string first = GetPrivateTempDir();
    bool same = !first.empty();
    for (int i = 0; i < 3; ++i)
      same = same && GetPrivateTempDir() == first;
    if (same) WriteFileBytes(first + "Morv_Gleanpost_Des.html", "<p>page</p>");
    const std::string line = (same ? first : std::string("different")) + "\n";
    [[maybe_unused]] const ssize_t written = write(fds[1], line.data(), line.size());
    std::exit(0);
  }
  close(fds[1]);
  std::string line;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n')
    line += c;
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_NE(line, "different");
  EXPECT_EQ(line.rfind(tmp.Path() + "gleanpost-", 0), 0u) << line;
  struct stat st;
  EXPECT_NE(lstat(line.c_str(), &st), 0) << "left behind: " << line;
  EXPECT_EQ(FilesStartingWith(tmp.Path()).size(), 1u);  // only the file that took the name
}

TEST(CanWriteIn, TellsWhetherAFileCanBeMadeThere) {
  TempDir dir;
  EXPECT_TRUE(CanWriteIn(dir.Path()));
  EXPECT_EQ(FilesStartingWith(dir.Path()).size(), 0u);  // the probe is gone
  EXPECT_FALSE(CanWriteIn(dir.File("missing")));
}
