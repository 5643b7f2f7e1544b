/*
 * Loads and saves the channel tree for the commands and guards the state folder. One state is
 * shared: g_holdsFolder, set by LockStateFolder and read when ReadTreeForCommand moves credentials
 * out. A command that changes the tree calls LockStateFolder first, then ReadTreeForCommand, then
 * SaveTreeForCommand; reading before locking would let another process change config.xml in
 * between.
 */
#include "cli/state_folder.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/secret_access.h"
#include "platform/code_page.h"
#include "platform/file_copy.h"
#include "platform/paths.h"
#include "store/credentials_move.h"
#include "store/data_file_lock.h"
#include "store/feed_address.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"

namespace {

// Set once this process holds the state folder's lock (LockStateFolder).
bool g_holdsFolder = false;

// Moves the credentials of the tree's addresses out of config.xml, under the folder's lock.
void TakeCredentialsOut(ChannelTree& tree) {
  const std::string dir = GetAppDir();
  ReaderLock lock;
  // A command that already holds the lock does not ask for it again. Otherwise the local `lock` is
  // tried, and if a reader or another command has the folder, the addresses stay as they are for
  // this run.
  if (!g_holdsFolder && (IsReaderRunning(dir) || !lock.Acquire(dir))) return;
  const std::unique_ptr<SecretStore> store = OpenCliSecretStore();
  const CredentialsMoved moved = MoveCredentialsOut(
      tree.entries,
      [&store](const std::string& address, const std::string& user, const std::string& password) {
        // The store is given UTF-8: a password that is already valid UTF-8 passes as it is, any
        // other is taken as ANSI and converted.
        return store->Write(FeedPasswordKey(address, user),
                            IsValidUtf8(password) ? password : AnsiToUtf8(password));
      },
      /*dropWhenNotKept=*/false);
  for (const std::string& failure : moved.failures)
    std::cerr << AnsiToUtf8(failure) << "\n";
  // With nothing moved there is no reason to rewrite config.xml or to show the notice.
  if (moved.moved == 0) return;
  TellSecretFallbackOnce(*store);
  if (!SaveChannelTree(tree, ChannelTreePath()))
    std::cerr << AnsiToUtf8(store_texts::SaveFileFailed()) << " " << ChannelTreePath() << "\n";
}

}  // namespace

bool ReadTreeForCommand(ChannelTree& tree) {
  ChannelTreeReading reading;
  tree = LoadChannelTree(ChannelTreePath(), reading);
  if (!reading.damaged) {
    if (HasAddressCredentials(tree.entries)) TakeCredentialsOut(tree);
    return true;
  }
  std::cerr << AnsiToUtf8(store_texts::ChannelTreeDamaged(ChannelTreePath()))
            << "\n命令没有执行，什么也没有改变。阅读器启动时会把这个文件原样另存一份，"
               "再显示能读出的部分。\n";
  return false;
}

bool LockStateFolder(ReaderLock& lock) {
  const std::string dir = GetAppDir();
  EnsureDirectory(GetDataDir());
  // Tested apart from the lock, so that a read-only folder gets its own message instead of being
  // blamed on a running reader.
  if (!CanWriteIn(dir)) {
    std::cerr << AnsiToUtf8(store_texts::StateFolderNotWritable(dir)) << "频道树没有改变。\n";
    return false;
  }
  if (lock.TryAcquire(dir) != ReaderLockState::kTaken) {
    std::cerr << "砾舟RSS阅读器正在运行，正在使用状态文件夹 " << dir
              << "（或另一个命令正在修改它）；请先退出阅读器，频道树没有改变。\n";
    return false;
  }
  g_holdsFolder = true;
  return true;
}

std::string ShownAddress(const std::string& address) {
  AddressCredentials credentials;
  SplitAddressCredentials(address, credentials);
  return credentials.bare;
}

bool SaveTreeForCommand(const ChannelTree& tree) {
  if (SaveChannelTree(tree, ChannelTreePath())) return true;
  std::cerr << AnsiToUtf8(store_texts::SaveFileFailed()) << " " << ChannelTreePath() << "\n";
  return false;
}

void KeepUnreadableDataFile(const std::string& path) {
  DataFileLock lock(path);
  CRssDoc stored;
  // ReadDataFile returns an error text, so an empty one means the file read whole and needs no
  // copy. The lock above covers both the check and the copy.
  if (!FileExists(path) || stored.ReadDataFile(path).empty()) return;
  const std::string kept = KeepCopyBeside(path, "damaged");
  if (!kept.empty()) std::cerr << "数据文件 " << path << " 读不完整，已原样另存为 " << kept << "\n";
}

std::string LineField(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    // Without the cast, where char is signed, UTF-8 bytes from 0x80 up would be negative, pass the
    // < 0x20 test and be escaped: 0xE4 would be -28.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          // Room for a backslash, 'x', two digits and the ending zero: 0x1B becomes \x1B.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", u);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out;
}
