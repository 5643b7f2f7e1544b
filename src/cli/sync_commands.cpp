/*
 * Runs the account and sync subcommands. The account itself lives in the folder's profile and its
 * passwords in a secret store, so setting or removing one has to keep these two and the channel
 * tree in step. A sync loads both, lets the engine work out an outcome against the tree, prints
 * the changes, applies them and saves the tree. Whatever rewrites the tree takes the state
 * folder's lock first.
 */
#include "sync_commands.h"

#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "cli/folder_profile.h"
#include "cli/ini_profile.h"
#include "cli/secret_access.h"
#include "cli/state_folder.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/reader_lock.h"
#include "platform/state_folder_profile.h"
#include "secrets/file_secret_store.h"
#include "store/app_settings.h"
#include "store/channel_tree.h"
#include "sync/sync_account.h"
#include "sync/sync_engine.h"
#include "sync/sync_state.h"
#include "sync/sync_texts.h"
#include "sync/ttrss_service.h"

namespace {

const char kAccountSynopsis[] =
    "account (show | set URL USER [--insecure] [--http-user NAME] | remove)\n"
    "  (密码从标准输入读取: 第一行为账户密码, 有 --http-user 时第二行为HTTP认证密码)";

// Exit code 2 marks a wrong command line, apart from the 1 that Fail returns for a command that
// could not be carried out.
int Usage(const char* synopsis) {
  std::cerr << "用法: gleanpost-cli " << synopsis << "\n";
  return 2;
}

// Expects code page text and converts it for the terminal, so a UTF-8 literal has to go through
// sync_texts::Cp before it is passed here.
int Fail(const std::string& codePageText) {
  std::cerr << AnsiToUtf8(codePageText) << "\n";
  return 1;
}

std::unique_ptr<SecretStore> OpenStore() { return OpenCliSecretStore(); }

// Only server and user make the account. A changed --insecure or --http-user leaves it the same
// one, and its channels stay synced.
bool SameAccount(const SyncAccount& a, const SyncAccount& b) {
  return a.serverUrl == b.serverUrl && a.user == b.user;
}

// Another account, or none: the old one's channels become local ones and its sync files go.
bool ForgetOldAccount() {
  // Reads and saves the tree on its own, so the caller must already hold the state folder's lock.
  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return false;
  // A result of 0 counts as success without a save, which leaves config.xml unwritten.
  return ForgetSyncAccount(tree) == 0 || SaveTreeForCommand(tree);
}

int AccountShow() {
  FolderProfile profile;
  const SyncAccount account = LoadSyncAccount(profile.get());
  if (account.empty()) {
    std::cout << "没有同步账户。\n";
    return 0;
  }
  std::cout << "服务器: " << account.serverUrl << "\n"
            << "用户: " << account.user << "\n"
            << "允许不加密的连接: " << (account.allowInsecure ? "是" : "否") << "\n"
            << "HTTP认证: " << (account.httpUser.empty() ? "无" : account.httpUser) << "\n";
  const std::unique_ptr<SecretStore> store = OpenStore();
  SyncSecrets secrets;
  // An unreadable password does not fail the command: the error is shown in place of where the
  // password is kept, and the exit code stays 0.
  const std::string error = ReadSyncSecrets(*store, account, secrets);
  std::cout << "密码: ";
  if (!error.empty()) {
    std::cout << AnsiToUtf8(error) << "\n";
  } else if (store->IsFallback()) {
    std::cout << "保存在文件 " << FileSecretStore::DefaultPath() << " 中（只有您本人可以读取）\n";
  } else {
    std::cout << "保存在桌面的密钥环中\n";
  }
  return 0;
}

int AccountSet(CliArgs& args) {
  bool ok = true;
  std::string httpUser;
  args.TakeOption("--http-user", httpUser, ok);
  const bool insecure = args.TakeFlag("--insecure");
  // With the options taken out, exactly "set", URL and USER must remain.
  if (!ok || args.Rest().size() != 3) return Usage(kAccountSynopsis);

  SyncAccount account;
  std::string error = NormalizeServerUrl(args.Rest()[1], account.serverUrl);
  if (!error.empty()) return Fail(error);
  account.user = args.Rest()[2];
  account.allowInsecure = insecure;
  account.httpUser = httpUser;
  error = CheckServerTransport(account.serverUrl, account.allowInsecure);
  if (!error.empty()) return Fail(error);
  if (account.user.empty()) return Fail(sync_texts::Cp("请填写用户名。"));

  SyncSecrets secrets;
  // The order of reads is the order of lines on standard input: account password first, then the
  // HTTP password, which is read only when --http-user was given. An empty line is refused for
  // either.
  if (!ReadSecretLine(secrets.password) || secrets.password.empty())
    return Fail(sync_texts::Cp("没有从标准输入读到密码。"));
  if (!account.httpUser.empty() &&
      (!ReadSecretLine(secrets.httpPassword) || secrets.httpPassword.empty()))
    return Fail(sync_texts::Cp("没有从标准输入的第二行读到HTTP认证的密码。"));

  FolderProfile profile;
  const SyncAccount old = LoadSyncAccount(profile.get());
  ReaderLock lock;
  // True when an account exists and its server or user differs, such as "ann" replaced by "bob" on
  // one server. Only then is the tree rewritten, so only then is the lock needed; it is declared
  // outside the condition to last until the return.
  const bool other = !old.empty() && !SameAccount(old, account);
  if (other && !LockStateFolder(lock)) return 1;

  const std::unique_ptr<SecretStore> store = OpenStore();
  // Nothing has been changed up to here, so a failed write leaves the profile and the tree as they
  // were.
  error = WriteSyncSecrets(*store, account, secrets);
  if (!error.empty()) return Fail(error);
  TellSecretFallbackOnce(*store);
  // The old passwords serve nothing any more; the new ones are already kept.
  if (other) {
    RemoveSyncSecrets(*store, old);
  } else if (!old.httpUser.empty() && old.httpUser != account.httpUser) {
    // Same account, but its HTTP user was changed or dropped: only that user's password goes. With
    // an unchanged HTTP user the key would be the one just written.
    store->Remove(HttpPasswordKey(old));
  }
  if (other && !ForgetOldAccount()) return 1;
  if (!SaveSyncAccount(profile.get(), account)) return Fail(sync_texts::Cp("无法写入设置文件。"));
  std::cout << "已设置同步账户 " << account.user << " @ " << account.serverUrl << "\n";
  return 0;
}

int AccountRemove() {
  FolderProfile profile;
  const SyncAccount account = LoadSyncAccount(profile.get());
  if (account.empty()) {
    std::cout << "没有同步账户。\n";
    return 0;
  }
  ReaderLock lock;
  if (!LockStateFolder(lock)) return 1;
  const std::unique_ptr<SecretStore> store = OpenStore();
  const std::string error = RemoveSyncSecrets(*store, account);
  if (!error.empty()) return Fail(error);
  if (!ForgetOldAccount()) return 1;
  // The profile comes last: if an earlier step fails, the account is still named there and a
  // second run finds it.
  RemoveSyncAccountFromProfile(profile.get());
  std::cout << "已删除同步账户；它的频道留作本地频道。\n";
  return 0;
}

std::string Quoted(const std::string& codePage) { return "\"" + AnsiToUtf8(codePage) + "\""; }

void PrintChange(const TreeChange& change, const ChannelTree& tree) {
  // Gives the name the tree holds now. An index outside the entries, such as -1, or 5 when there
  // are five, prints as "?".
  const auto name = [&tree](int entry) {
    return entry >= 0 && entry < static_cast<int>(tree.entries.size())
               ? Quoted(tree.entries[static_cast<size_t>(entry)].strName)
               : std::string("?");
  };
  switch (change.kind) {
    case TreeChange::kAddGroup:
      std::cout << "新分组 " << Quoted(change.name) << "\n";
      break;
    case TreeChange::kRenameGroup:
      // The last name in change.group is the group's present one and change.name the new one. The
      // path must not be empty, because back() needs an element.
      std::cout << "分组 " << Quoted(change.group.back()) << " 改名为 " << Quoted(change.name)
                << "\n";
      break;
    case TreeChange::kRemoveGroupIfEmpty:
      std::cout << "服务器已删除分类 " << Quoted(change.group.back()) << "\n";
      break;
    case TreeChange::kAddChannel:
      // A new channel has no entry in the tree yet, so its name comes from the change itself.
      std::cout << "新频道 " << Quoted(change.channel.strName) << "（服务器编号 "
                << change.channel.nSyncFeedId << "）\n";
      break;
    case TreeChange::kRenameChannel:
      std::cout << "频道 " << name(change.entry) << " 改名为 " << Quoted(change.name) << "\n";
      break;
    case TreeChange::kMoveChannel:
      std::cout << "频道 " << name(change.entry) << " 移到 " << Quoted(change.group.back()) << "\n";
      break;
    case TreeChange::kMarkGone:
      std::cout << "频道 " << name(change.entry) << " 已不在服务器上（保留它的条目）\n";
      break;
    case TreeChange::kLinkChannel:
      std::cout << "频道 " << name(change.entry) << " 已在服务器上订阅（服务器编号 "
                << change.channel.nSyncFeedId << "）\n";
      break;
  }
}

}  // namespace

int CmdAccount(CliArgs& args) {
  if (args.Rest().empty()) return Usage(kAccountSynopsis);
  const std::string what = args.Rest()[0];
  if (what == "show" && args.Rest().size() == 1) return AccountShow();
  if (what == "remove" && args.Rest().size() == 1) return AccountRemove();
  // The number of words is not checked here, since AccountSet has to take its options out before
  // counting.
  if (what == "set") return AccountSet(args);
  return Usage(kAccountSynopsis);
}

int CmdSync(CliArgs& args) {
  if (!args.Rest().empty()) return Usage("sync");
  FolderProfile profile;
  const SyncAccount account = LoadSyncAccount(profile.get());
  if (account.empty()) {
    std::cerr << "没有同步账户；请先运行 gleanpost-cli account set URL USER。\n";
    return 1;
  }
  const std::string host = Utf8ToAnsi(ServerHost(account.serverUrl), true);
  ReaderLock lock;
  // Taken before the tree is read and held until the return, because the tree saved at the end is
  // the one read below.
  if (!LockStateFolder(lock)) return 1;
  SyncSecrets secrets;
  std::string error = ReadSyncSecrets(*OpenStore(), account, secrets);
  if (!error.empty()) return Fail(sync_texts::SyncFailed(host, error));

  IniProfile settingsFile(IniProfile::DefaultPath());
  StateFolderProfile settingsProfile(settingsFile, GetAppDir());
  AppSettings settings;
  settings.ReadSettings(settingsProfile);
  SyncOptions options;
  options.account = SyncStateKey(account);
  options.serverUrl = account.serverUrl;
  options.rootName = SyncGroupName(account);
  // The same two fields that CmdAdd fills from --interval and --limit; here they come from the
  // saved settings.
  options.defaults.nTTU = settings.m_nTTU;
  options.defaults.nMaxNewsNum = settings.m_nMaxSave;
  options.now = std::time(nullptr);
  options.passwords = StoredFeedPasswords();

  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;
  const std::unique_ptr<TtRssService> service = TtRssService::Open(account, secrets);
  const SyncOutcome outcome = RunSync(*service, tree, options);
  // Notices are printed before the error is looked at, so a failed run shows them too.
  for (const std::string& notice : outcome.notices)
    std::cerr << AnsiToUtf8(notice) << "\n";
  // A failed run ends here, with its changes neither printed nor applied and the tree not saved.
  if (!outcome.error.empty()) return Fail(sync_texts::SyncFailed(host, outcome.error));

  // Must come before ApplySyncOutcome: PrintChange looks up old names in the tree, and a rename
  // from A to B would otherwise print B twice.
  for (const TreeChange& change : outcome.changes)
    PrintChange(change, tree);
  ApplySyncOutcome(tree, outcome);
  if (!SaveTreeForCommand(tree)) return 1;
  std::cout << "发送本地更改 " << outcome.sent << " 项（" << outcome.sendRequests << " 次请求）\n"
            << "新条目 " << outcome.newArticles << " 条（" << outcome.channels.size()
            << " 个频道有变化）\n"
            << "按服务器标为已读 " << outcome.markedRead << " 条，标为未读 " << outcome.markedUnread
            << " 条\n"
            << "请求 " << outcome.requests << " 次\n"
            << "同步完成。\n";
  return 0;
}
