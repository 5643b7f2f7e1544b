// The desktop's secret store through QtKeychain, on a private session bus with gnome-keyring:
// unlocked, there but unable to unlock (no prompt can be shown), and no bus at all. A process
// keeps its first session bus connection for life, so each case needs a process of its own, as
// CTest runs them; a second case in the same process is skipped.

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "secrets/file_secret_store.h"
#include "secrets/keychain_secret_store.h"
#include "secrets/open_secret_store.h"
#include "support/env_guard.h"
#include "support/secret_service_session.h"
#include "support/temp_dir.h"

namespace {

class KeychainSecretStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "secrets_keychain_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
  }
  void SetUp() override {
    static int cases = 0;
    if (++cases > 1) GTEST_SKIP() << "one case per process (--gtest_filter), as CTest runs them";
  }
  std::string Fallback() const { return state_.File("secrets"); }

  static QCoreApplication* app_;
  TempDir state_;
};

QCoreApplication* KeychainSecretStoreTest::app_ = nullptr;

TEST_F(KeychainSecretStoreTest, UnlockedKeyringKeepsTheSecretAndNoFileIsWritten) {
  SecretServiceSession session(SecretServiceSession::kUnlocked);
  if (!session.Ok()) GTEST_SKIP() << "dbus-daemon and gnome-keyring-daemon are needed";
  std::unique_ptr<SecretStore> store = OpenSecretStore(Fallback());
  EXPECT_FALSE(store->IsFallback());
  const std::string password = "k3yring-Secret-一二三";
  ASSERT_EQ(store->Write("sync/test", password), "");
  std::string secret;
  bool found = false;
  ASSERT_EQ(store->Read("sync/test", secret, found), "");
  EXPECT_TRUE(found);
  EXPECT_EQ(secret, password);
  EXPECT_FALSE(FileExists(Fallback()));
  ASSERT_EQ(store->Remove("sync/test"), "");
  ASSERT_EQ(store->Read("sync/test", secret, found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(store->Remove("sync/test"), "");  // nothing there: still a success
}

// A secret service that is there but cannot be used is an error, and the password goes
// nowhere else.
TEST_F(KeychainSecretStoreTest, RefusingServiceIsAnErrorAndNothingIsWrittenElsewhere) {
  SecretServiceSession session(SecretServiceSession::kNoLogin);
  if (!session.Ok()) GTEST_SKIP() << "dbus-daemon and gnome-keyring-daemon are needed";
  std::unique_ptr<SecretStore> store = OpenSecretStore(Fallback());
  EXPECT_FALSE(store->IsFallback());
  const std::string error = store->Write("sync/test", "pw");
  EXPECT_NE(error, "");
  EXPECT_NE(AnsiToUtf8(error).find("密钥环"), std::string::npos) << AnsiToUtf8(error);
  EXPECT_FALSE(FileExists(Fallback()));
}

TEST_F(KeychainSecretStoreTest, WithoutASessionBusTheFileOfTheStateFolderIsUsed) {
  EnvGuard noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  EnvGuard noDisplay("DISPLAY", std::nullopt);  // no bus started on demand for an X session
  std::unique_ptr<SecretStore> store = OpenSecretStore(Fallback());
  EXPECT_TRUE(store->IsFallback());
  ASSERT_EQ(store->Write("sync/test", "pw"), "");
  EXPECT_TRUE(FileExists(Fallback()));
}

}  // namespace
