#pragma once

// The sync account: which server, which user, and how to reach it. The address and the user
// names are kept in the profile (section "Sync": Server, User, AllowInsecure, HttpUser); the
// passwords in the secret store (secrets/secret_store.h), never in the profile. Texts are UTF-8.

#include <string>

#include "platform/profile.h"
#include "secrets/secret_store.h"

struct SyncAccount {
  std::string serverUrl;  // the tt-rss folder, ending in '/'
  std::string user;
  // Plain http to an address other than the machine's own: the password travels in the clear.
  bool allowInsecure = false;
  std::string httpUser;  // HTTP authentication in front of the server; empty: none

  bool empty() const { return serverUrl.empty(); }
};

struct SyncSecrets {
  std::string password;
  std::string httpPassword;  // with SyncAccount::httpUser only
};

// Empty when the profile holds none.
SyncAccount LoadSyncAccount(Profile& profile);
// False when the profile could not be written.
bool SaveSyncAccount(Profile& profile, const SyncAccount& account);
void RemoveSyncAccountFromProfile(Profile& profile);

// The keys the two passwords are kept under: they name the server and the user, so a password
// never serves another account.
std::string PasswordKey(const SyncAccount& account);
std::string HttpPasswordKey(const SyncAccount& account);

// Error text (code page), empty on success. Reading fails when the password is missing.
std::string ReadSyncSecrets(SecretStore& store, const SyncAccount& account, SyncSecrets& secrets);
std::string WriteSyncSecrets(SecretStore& store, const SyncAccount& account,
                             const SyncSecrets& secrets);
std::string RemoveSyncSecrets(SecretStore& store, const SyncAccount& account);

// A server address as the user typed it, made the folder's address: blanks trimmed, "https://"
// put in front of a bare host, a '/' at the end. Error text when it is no http(s) address.
std::string NormalizeServerUrl(const std::string& text, std::string& url);

// Refuses plain http to anything but a loopback address unless it is allowed. Error text.
std::string CheckServerTransport(const std::string& url, bool allowInsecure);

// What the sync's state names the account by: "<user>@<server>".
std::string SyncStateKey(const SyncAccount& account);

// The address's host (with its port, if any), as the account's group is named after it.
std::string ServerHost(const std::string& url);
// The account's top-level group: "同步：<host>" (code page).
std::string SyncGroupName(const SyncAccount& account);
