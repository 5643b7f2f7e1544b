/*
 * Splits the account between the profile (address, user names) and the secret store (passwords),
 * whose keys are built from user and address. The address helpers work in a chain: Authority cuts
 * out the part after "//", HostAndPort drops a login, BareHost drops the port, and the checks
 * judge what is left. Keys hold the address letter for letter, so NormalizeServerUrl has to run
 * before an address is stored: with and without the last '/' are two different keys.
 */
#include "sync_account.h"

#include "platform/text.h"
#include "sync/sync_texts.h"

namespace {

constexpr const char* kSection = "Sync";

// The authority of an http(s) address: between "//" and the next '/', '?' or '#'.
std::string Authority(const std::string& url) {
  const size_t start = url.find("//");
  if (start == std::string::npos) return std::string();
  const size_t from = start + 2;
  const size_t end = url.find_first_of("/?#", from);
  return url.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The authority without any user name and password.
std::string HostAndPort(const std::string& url) {
  std::string host = Authority(url);
  // The last '@' ends the login, so a password containing one is still cut off whole: "u:a@b@h"
  // gives "h".
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  return host;
}

// The host without its port: "[::1]:80" -> "::1", "a:8080" -> "a".
std::string BareHost(const std::string& hostAndPort) {
  if (!hostAndPort.empty() && hostAndPort[0] == '[') {
    const size_t close = hostAndPort.find(']');
    // In "[::1]:80" the bracket closes at 4, so 3 characters from 1 on are the host. Cutting at
    // the first ':' would break an IPv6 address.
    return hostAndPort.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return hostAndPort.substr(0, hostAndPort.find(':'));
}

bool IsLoopback(const std::string& host) {
  const std::string h = AsciiToLower(host);
  // Only digits and dots may pass for 127.x.x.x; otherwise a name such as "127.example.com" would
  // count as the machine itself.
  const bool dotted = h.find_first_not_of("0123456789.") == std::string::npos;
  return h == "localhost" || h == "::1" || (dotted && h.rfind("127.", 0) == 0) ||
         (h.size() > 10 && h.compare(h.size() - 10, 10, ".localhost") == 0);
}

}  // namespace

std::string SyncStateKey(const SyncAccount& account) {
  return account.user + "@" + account.serverUrl;
}

SyncAccount LoadSyncAccount(Profile& profile) {
  SyncAccount account;
  account.serverUrl = profile.GetProfileString(kSection, "Server", "");
  account.user = profile.GetProfileString(kSection, "User", "");
  account.allowInsecure = profile.GetProfileInt(kSection, "AllowInsecure", 0) != 0;
  account.httpUser = profile.GetProfileString(kSection, "HttpUser", "");
  return account;
}

bool SaveSyncAccount(Profile& profile, const SyncAccount& account) {
  bool ok = profile.WriteProfileString(kSection, "Server", account.serverUrl);
  // The write stands left of &&, so it runs even after an earlier one failed, and `ok` still
  // remembers the failure.
  ok = profile.WriteProfileString(kSection, "User", account.user) && ok;
  ok = profile.WriteProfileInt(kSection, "AllowInsecure", account.allowInsecure ? 1 : 0) && ok;
  // An empty text removes the value, which writing succeeds at too.
  ok = profile.WriteProfileString(kSection, "HttpUser", account.httpUser) && ok;
  return ok;
}

void RemoveSyncAccountFromProfile(Profile& profile) {
  profile.WriteProfileString(kSection, "Server", "");
  profile.WriteProfileString(kSection, "User", "");
  profile.WriteProfileString(kSection, "HttpUser", "");
  profile.WriteProfileInt(kSection, "AllowInsecure", 0);
}

std::string PasswordKey(const SyncAccount& account) {
  return "sync/tt-rss/" + account.user + "@" + account.serverUrl;
}

std::string HttpPasswordKey(const SyncAccount& account) {
  return "sync/http/" + account.httpUser + "@" + account.serverUrl;
}

std::string ReadSyncSecrets(SecretStore& store, const SyncAccount& account, SyncSecrets& secrets) {
  // Starts from empty secrets, so nothing from an earlier account remains when reading stops
  // early.
  secrets = SyncSecrets();
  bool found = false;
  std::string error = store.Read(PasswordKey(account), secrets.password, found);
  if (!error.empty()) return error;
  if (!found) return sync_texts::Cp("没有保存同步账户的密码，请重新设置账户。");
  // Without an HTTP user there is no second password to look for, and its absence is no error.
  if (account.httpUser.empty()) return std::string();
  error = store.Read(HttpPasswordKey(account), secrets.httpPassword, found);
  if (!error.empty()) return error;
  if (!found) return sync_texts::Cp("没有保存HTTP认证的密码，请重新设置账户。");
  return std::string();
}

std::string WriteSyncSecrets(SecretStore& store, const SyncAccount& account,
                             const SyncSecrets& secrets) {
  // The account's own password goes first; if that fails, the HTTP password is not written.
  std::string error = store.Write(PasswordKey(account), secrets.password);
  if (!error.empty() || account.httpUser.empty()) return error;
  return store.Write(HttpPasswordKey(account), secrets.httpPassword);
}

std::string RemoveSyncSecrets(SecretStore& store, const SyncAccount& account) {
  // The keys come from `account`, so it must hold the user and address the passwords were saved
  // with.
  std::string error = store.Remove(PasswordKey(account));
  if (!error.empty() || account.httpUser.empty()) return error;
  return store.Remove(HttpPasswordKey(account));
}

std::string NormalizeServerUrl(const std::string& text, std::string& url) {
  url = Trim(text);
  if (url.empty()) return sync_texts::Cp("请填写服务器地址。");
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) {
    url = "https://" + url;
  } else {
    const std::string name = AsciiToLower(url.substr(0, scheme));
    if (name != "http" && name != "https")
      return sync_texts::Cp("服务器地址必须以 http:// 或 https:// 开头。");
    url = name + url.substr(scheme);
  }
  if (BareHost(HostAndPort(url)).empty()) return sync_texts::Cp("服务器地址缺少主机名。");
  if (url.find_first_of(" \t\r\n") != std::string::npos)
    return sync_texts::Cp("服务器地址不能含有空白。");
  // Looks at the authority alone, so an '@' in the path is allowed.
  if (Authority(url).find('@') != std::string::npos)
    return sync_texts::Cp("服务器地址不能含有用户名或密码。");
  if (url.find_first_of("?#") != std::string::npos)
    return sync_texts::Cp("服务器地址应是Tiny Tiny RSS所在的文件夹，不能带查询参数。");
  // Comes after the test for '?' and '#', so the slash extends the path and not a query.
  if (url.back() != '/') url += '/';
  return std::string();
}

std::string CheckServerTransport(const std::string& url, bool allowInsecure) {
  if (allowInsecure || AsciiToLower(url.substr(0, 8)) == "https://") return std::string();
  if (IsLoopback(BareHost(HostAndPort(url)))) return std::string();
  return sync_texts::Cp(
      "服务器地址是不加密的 http:// 地址，密码会以明文传送。请改用 https://，"
      "或允许不加密的连接（对话框中的“允许不加密的连接”，命令行的 --insecure）。");
}

std::string ServerHost(const std::string& url) { return HostAndPort(url); }

// The port stays in the name, while the folder does not: two folders on one host and port give the
// same group name.
std::string SyncGroupName(const SyncAccount& account) {
  return sync_texts::Cp("同步：") + Utf8ToAnsi(ServerHost(account.serverUrl), true);
}
