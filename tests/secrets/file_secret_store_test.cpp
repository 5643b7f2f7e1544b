/*
 * Checks the secret store that keeps its entries in one file of the state folder, using a new
 * temporary folder for each test. The methods return an error text, empty on success, and Read
 * reports a missing secret through its found flag, not as an error. The tests follow the file
 * through its life: created by the first write, kept at mode 0600, removed with the last secret.
 * They also cover damaged content, an impossible path and the notice shown once for this fallback.
 */
#include "secrets/file_secret_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/profile.h"
#include "support/temp_dir.h"

namespace {

// A file that cannot be examined gives 0, which no test expects, so a missing file fails the
// comparison with 0600.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class FileSecretStoreTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.File("secrets"); }
  TempDir dir_;
};

TEST_F(FileSecretStoreTest, KeepsSecretsInAFileOnlyItsOwnerCanRead) {
  FileSecretStore store(Path());
  EXPECT_TRUE(store.IsFallback());
  std::string secret;
  // Starts as true, so the check below proves that Read itself sets it to false.
  bool found = true;
  EXPECT_EQ(store.Read("a", secret, found), "");
  EXPECT_FALSE(found);
  EXPECT_FALSE(FileExists(Path()));

  ASSERT_EQ(store.Write("a", "pw 一 \"q\"\n"), "");
  ASSERT_EQ(store.Write("b", "second"), "");
  EXPECT_EQ(ModeOf(Path()), 0600u);
  EXPECT_EQ(store.Read("a", secret, found), "");
  EXPECT_TRUE(found);
  EXPECT_EQ(secret, "pw 一 \"q\"\n");

  EXPECT_EQ(store.Remove("a"), "");
  EXPECT_EQ(store.Remove("a"), "");  // gone already: still a success
  EXPECT_EQ(store.Read("a", secret, found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(store.Remove("b"), "");
  EXPECT_FALSE(FileExists(Path()));  // nothing kept, no file
}

TEST_F(FileSecretStoreTest, AFileOthersCouldReadIsMadeTheOwnersAloneFirst) {
  FileSecretStore store(Path());
  ASSERT_EQ(store.Write("a", "pw"), "");
  // Loosens the mode behind the store's back. The read alone, without a write, must bring it back
  // to 0600.
  chmod(Path().c_str(), 0644);
  std::string secret;
  bool found = false;
  EXPECT_EQ(store.Read("a", secret, found), "");
  EXPECT_EQ(ModeOf(Path()), 0600u);
}

// A damaged file is an error and stays as it is: writing over it would lose the other secrets.
TEST_F(FileSecretStoreTest, DamagedFileIsReportedAndNeverOverwritten) {
  // Three kinds of damage: JSON cut off in the middle, text that is no JSON, and valid JSON with
  // another format name.
  for (const char* damaged : {"{\"format\": \"Gleanpost secrets 1\", \"secrets\": {\"a\": \"p",
                              "not json", "{\"format\": \"other\", \"secrets\": {}}"}) {
    WriteFileBytes(Path(), damaged);
    chmod(Path().c_str(), 0600);
    FileSecretStore store(Path());
    std::string secret;
    bool found = false;
    EXPECT_NE(store.Read("a", secret, found), "") << damaged;
    EXPECT_NE(store.Write("b", "pw"), "") << damaged;
    EXPECT_NE(store.Remove("a"), "") << damaged;
    EXPECT_EQ(ReadFileBytes(Path()), damaged);
  }
}

// A state folder that cannot hold the file (here a file stands where the folder would be).
TEST_F(FileSecretStoreTest, FolderThatCannotHoldTheFileIsAnError) {
  WriteFileBytes(dir_.File("blocked"), "");
  FileSecretStore store(dir_.File("blocked/secrets"));
  EXPECT_NE(store.Write("a", "pw"), "");
  std::string secret;
  bool found = true;
  EXPECT_NE(store.Read("a", secret, found), "");
  EXPECT_FALSE(found);
}

// Holds one number whatever section and key are asked for. The notice is remembered through it, so
// the second call must already return false.
class CountingProfile : public Profile {
 public:
  int GetProfileInt(const std::string&, const std::string&, int defaultValue) override {
    return stored ? value : defaultValue;
  }
  bool WriteProfileInt(const std::string&, const std::string&, int v) override {
    stored = true;
    value = v;
    return true;
  }
  bool stored = false;
  int value = 0;
};

TEST(SecretFallbackNotice, IsToldOnceAndNamesTheFile) {
  CountingProfile profile;
  EXPECT_TRUE(TakeSecretFallbackNotice(profile));
  EXPECT_FALSE(TakeSecretFallbackNotice(profile));
  EXPECT_FALSE(TakeSecretFallbackNotice(profile));
  EXPECT_NE(SecretFallbackNotice("/home/u/secrets").find("/home/u/secrets"), std::string::npos);
}

}  // namespace
