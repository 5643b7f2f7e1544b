/*
 * Merges an OPML file into the channel tree, and writes the tree out as OPML. Import works in a
 * fixed order: take the folder's lock, load the settings and the tree, add the channels in memory,
 * move passwords to the secret store, save the tree, then record subscriptions for the sync
 * account. An error before the save leaves the imported channels out of config.xml. Export does
 * not call LockStateFolder, and writes to a file or to standard output.
 */
#include "opml_commands.h"

#include <iostream>
#include <memory>

#include "cli/folder_profile.h"
#include "cli/ini_profile.h"
#include "cli/secret_access.h"
#include "cli/state_folder.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/reader_lock.h"
#include "platform/state_folder_profile.h"
#include "store/app_settings.h"
#include "store/channel_tree.h"
#include "store/credentials_move.h"
#include "store/data_file_move.h"
#include "store/feed_address.h"
#include "store/opml.h"
#include "store/store_texts.h"
#include "sync/sync_subscription.h"

namespace {

// Every channel record from `first` on, with the group names above it.
void NewChannelPaths(const std::vector<ChannelTreeNode>& nodes, size_t first,
                     std::vector<std::string>& path,
                     std::vector<std::pair<int, std::vector<std::string>>>& out) {
  // `path` is one shared stack: a group's name is pushed before its children and popped after
  // them, so each channel found gets a copy of exactly the names above it. A channel with entry 12
  // under "A" / "B" yields {12, {"A", "B"}} when `first` is 12 or less.
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup) {
      path.push_back(node.name);
      NewChannelPaths(node.children, first, path, out);
      path.pop_back();
    } else if (node.entry >= 0 && static_cast<size_t>(node.entry) >= first) {
      out.emplace_back(node.entry, path);
    }
  }
}

}  // namespace

int CmdImportOpml(CliArgs& args) {
  if (args.Rest().size() != 1) {
    std::cerr << "用法: gleanpost-cli import-opml FILE\n";
    return 2;
  }
  // The reader rewrites config.xml from its own tree when it closes; holding its lock for the
  // whole command also keeps a reader from starting in between.
  EnsureDirectory(GetAppDir());
  ReaderLock lock;
  if (!LockStateFolder(lock)) return 1;
  IniProfile file(IniProfile::DefaultPath());
  StateFolderProfile profile(file, GetAppDir());  // the settings of this state folder's reader
  AppSettings settings;
  settings.ReadSettings(profile);

  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;
  // Marks where the imported entries begin: with 10 entries before, those at index 10 and up count
  // as new. This relies on the import appending to tree.entries.
  const size_t before = tree.entries.size();
  const OpmlImportResult result =
      ImportOpmlFile(args.Rest()[0], tree, settings.m_nTTU, settings.m_nMaxSave);
  if (!result.error.empty()) {
    std::cerr << AnsiToUtf8(result.error) << "\n";
    return 1;
  }
  // Passwords written into the file's addresses go to the secret store, never into config.xml.
  if (HasAddressCredentials(tree.entries)) {
    const std::unique_ptr<SecretStore> store = OpenCliSecretStore();
    const CredentialsMoved moved = MoveCredentialsOut(
        tree.entries,
        [&store](const std::string& address, const std::string& user, const std::string& password) {
          return store->Write(FeedPasswordKey(address, user),
                              IsValidUtf8(password) ? password : AnsiToUtf8(password));
        },
        /*dropWhenNotKept=*/true);
    for (const std::string& failure : moved.failures)
      std::cerr << AnsiToUtf8(failure) << "\n";
    TellSecretFallbackOnce(*store);
  }
  // A failed save ends the command before any subscription is recorded, so none is recorded for a
  // channel that config.xml lacks.
  if (!SaveTreeForCommand(tree)) return 1;
  // Those imported into the sync account's group: the server subscribes at the next sync.
  const SyncAccount account = LoadFolderSyncAccount();
  std::vector<std::string> path;
  std::vector<std::pair<int, std::vector<std::string>>> added;
  NewChannelPaths(tree.roots, before, path, added);
  for (const auto& [entry, groups] : added) {
    const std::string error =
        RecordSubscriptionInto(account, groups, tree.entries[static_cast<size_t>(entry)].strLink);
    // config.xml is already saved here, so a failure gives exit code 1 and no summary while the
    // channels stay imported.
    if (!error.empty()) {
      std::cerr << AnsiToUtf8(error) << "\n";
      return 1;
    }
  }
  std::cout << "导入频道 " << result.channelsAdded << " 个，跳过重复 " << result.duplicatesSkipped
            << " 个，新建频道组 " << result.groupsAdded << " 个";
  if (result.foldersSkipped > 0) std::cout << "，跳过搜索文件夹 " << result.foldersSkipped << " 个";
  if (result.schemesSkipped > 0)
    std::cout << "，跳过不是 http/https 地址的频道 " << result.schemesSkipped << " 个";
  std::cout << "。\n";
  return 0;
}

int CmdExportOpml(CliArgs& args) {
  if (args.Rest().size() > 1) {
    std::cerr << "用法: gleanpost-cli export-opml [FILE]\n";
    return 2;
  }
  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;
  MoveLegacyDataFiles(tree.entries);
  const std::string text = ExportOpml(tree, ReadChannelWebPages(tree.entries));
  if (args.Rest().empty()) {
    std::cout << text;
    // The flush makes a failed write show now, so a full disk behind a redirect gives exit code 1.
    return std::cout.flush() ? 0 : 1;
  }
  if (!WriteFileAtomically(args.Rest()[0], text)) {
    std::cerr << AnsiToUtf8(store_texts::SaveFileFailed()) << "\n";
    return 1;
  }
  return 0;
}
