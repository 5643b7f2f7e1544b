/*
 * Checks how an account's server address is normalized, when plain http is accepted, how the
 * account is split between profile and secret store, and how its group is named. In-memory maps
 * take the place of the profile and the secret store, so the round-trip test can search everything
 * that was written. The functions that return an error text report success as an empty string.
 */
#include "sync/sync_account.h"

#include <map>

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

TEST(SyncAccount, ServerAddressesAsUsersTypeThem) {
  struct Case {
    const char* typed;
    const char* url;  // empty: refused
  };
  const Case cases[] = {
      {"https://rss.example.com/tt-rss/", "https://rss.example.com/tt-rss/"},
      {"  https://rss.example.com/tt-rss  ", "https://rss.example.com/tt-rss/"},
      {"rss.example.com/tt-rss", "https://rss.example.com/tt-rss/"},
      {"HTTP://Host:8080/rss", "http://Host:8080/rss/"},
      {"https://[::1]/tt-rss/", "https://[::1]/tt-rss/"},
      {"", ""},
      {"ftp://host/", ""},
      {"https:///tt-rss/", ""},
      {"https://user:pw@host/tt-rss/", ""},
      {"https://host/tt-rss/?x=1", ""},
      {"https://host/tt rss/", ""},
  };
  for (const Case& c : cases) {
    std::string url;
    const std::string error = NormalizeServerUrl(c.typed, url);
    if (*c.url) {
      EXPECT_EQ(error, "") << c.typed;
      EXPECT_EQ(url, c.url) << c.typed;
    } else {
      // For a refused address only the error counts; what is left in `url` is not checked.
      EXPECT_NE(error, "") << c.typed;
    }
  }
}

// The password travels in the clear over plain http: only to this machine, or when allowed.
TEST(SyncAccount, PlainHttpOnlyToThisMachineUnlessAllowed) {
  struct Case {
    const char* url;
    bool allowInsecure;
    bool ok;
  };
  // "127.0.0.1.example.com" is a remote name that merely begins like the loopback address, so a
  // check by prefix would let it through.
  const Case cases[] = {
      {"https://rss.example.com/", false, true},
      {"http://rss.example.com/", false, false},
      {"http://rss.example.com/", true, true},
      {"http://127.0.0.1:8080/tt-rss/", false, true},
      {"http://localhost/tt-rss/", false, true},
      {"http://[::1]/tt-rss/", false, true},
      {"http://198.51.100.1/tt-rss/", false, false},
      {"http://127.0.0.1.example.com/", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckServerTransport(c.url, c.allowInsecure).empty(), c.ok) << c.url;
}

class MapProfile : public Profile {
 public:
  int GetProfileInt(const std::string& s, const std::string& n, int d) override {
    const auto it = values.find(s + "/" + n);
    // The default covers a missing key only; a stored text that is not a number makes std::stoi
    // throw.
    return it == values.end() ? d : std::stoi(it->second);
  }
  bool WriteProfileInt(const std::string& s, const std::string& n, int v) override {
    values[s + "/" + n] = std::to_string(v);
    return true;
  }
  std::string GetProfileString(const std::string& s, const std::string& n,
                               const std::string& d) override {
    const auto it = values.find(s + "/" + n);
    return it == values.end() ? d : it->second;
  }
  bool WriteProfileString(const std::string& s, const std::string& n,
                          const std::string& v) override {
    // Writing an empty string erases the entry, so a later read returns the caller's default.
    if (v.empty()) {
      values.erase(s + "/" + n);
    } else {
      values[s + "/" + n] = v;
    }
    return true;
  }
  std::map<std::string, std::string> values;
};

class MapSecrets : public SecretStore {
 public:
  std::string Read(const std::string& key, std::string& secret, bool& found) override {
    const auto it = secrets.find(key);
    // A missing key is no error: `found` turns false, `secret` is cleared and the result is still
    // the empty success text.
    found = it != secrets.end();
    secret = found ? it->second : "";
    return "";
  }
  std::string Write(const std::string& key, const std::string& secret) override {
    secrets[key] = secret;
    return "";
  }
  std::string Remove(const std::string& key) override {
    secrets.erase(key);
    return "";
  }
  bool IsFallback() const override { return false; }
  std::map<std::string, std::string> secrets;
};

TEST(SyncAccount, ProfileKeepsNamesAndTheSecretStoreThePasswords) {
  MapProfile profile;
  MapSecrets store;
  SyncAccount account{"https://rss.example.com/tt-rss/", "阿明", true, "gate"};
  ASSERT_TRUE(SaveSyncAccount(profile, account));
  ASSERT_EQ(WriteSyncSecrets(store, account, {"pw-1", "pw-2"}), "");
  // Both passwords begin with "pw-", so one search of each value finds either of them under
  // whatever key it was written.
  for (const auto& [key, value] : profile.values) {
    EXPECT_EQ(value.find("pw-"), std::string::npos) << key;
  }
  const SyncAccount back = LoadSyncAccount(profile);
  EXPECT_EQ(back.serverUrl, account.serverUrl);
  EXPECT_EQ(back.user, "阿明");
  EXPECT_TRUE(back.allowInsecure);
  EXPECT_EQ(back.httpUser, "gate");
  SyncSecrets secrets;
  ASSERT_EQ(ReadSyncSecrets(store, back, secrets), "");
  EXPECT_EQ(secrets.password, "pw-1");
  EXPECT_EQ(secrets.httpPassword, "pw-2");

  // Another user on the same server has passwords of its own.
  SyncAccount other = account;
  other.user = "other";
  // Same server, different user: the read has to fail, which shows that the user is part of what
  // selects a secret.
  EXPECT_NE(ReadSyncSecrets(store, other, secrets), "");

  ASSERT_EQ(RemoveSyncSecrets(store, account), "");
  // An empty map shows that both passwords went, not just the first.
  EXPECT_TRUE(store.secrets.empty());
  RemoveSyncAccountFromProfile(profile);
  EXPECT_TRUE(LoadSyncAccount(profile).empty());
}

TEST(SyncAccount, GroupIsNamedAfterTheHost) {
  SyncAccount account;
  account.serverUrl = "https://rss.example.com:8443/tt-rss/";
  // The port stays in the name while scheme and path go. The name is in the ANSI code page, hence
  // the conversion before comparing it with UTF-8 text.
  EXPECT_EQ(AnsiToUtf8(SyncGroupName(account)), "同步：rss.example.com:8443");
}

}  // namespace
