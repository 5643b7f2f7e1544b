/*
 * Gives channel data files new names, either because the naming rule differs or because a
 * channel's address changed. Both public functions hold the whole folder's DataFileLock from their
 * first look at a destination to the last rename or removal, since a check followed by a rename is
 * exclusive only under it. The data file goes first and its validators after, so when the data
 * file cannot be moved the old pair stays together.
 */
#include "data_file_move.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/fetch_state.h"
#include "store/http_validators.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link still counts as a name that is taken.
  return lstat(path.c_str(), &st) == 0;
}

// "<path>.shared-YYYYMMDD-HHMMSS", with "-2", "-3" ... when that is taken.
std::string SharedCopyPath(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &tm);
  const std::string base = path + ".shared-" + stamp;
  std::string copy = base;
  // rename replaces an existing file, so the name must be free; the caller's folder lock keeps it
  // so until the rename.
  for (int n = 2; Exists(copy); ++n)
    copy = base + "-" + std::to_string(n);
  return copy;
}

}  // namespace

DataFileMoves MoveLegacyDataFiles(const ChannelEntries& entries) {
  std::map<std::string, std::set<std::string>> addressesOf;  // legacy path -> addresses
  for (const ChannelEntry& entry : entries) {
    // A set, so that two records of one address count once and the file still goes to that
    // channel.
    if (entry.bDeleted == 0 && !entry.strLink.empty())
      addressesOf[LegacyDataFilePath(entry.strLink)].insert(entry.strLink);
  }
  // Done before the lock is taken, so a folder without legacy files costs one stat for each path
  // and no waiting.
  for (auto it = addressesOf.begin(); it != addressesOf.end();)
    it = IsRegularFile(it->first) ? std::next(it) : addressesOf.erase(it);
  DataFileMoves moves;
  if (addressesOf.empty()) return moves;  // the usual case once every file has moved

  DataFileLock lock(addressesOf.begin()->first, DataFileLock::kWholeFolder);
  for (const auto& [legacy, addresses] : addressesOf) {
    const std::string& first = *addresses.begin();
    if (addresses.size() == 1) {
      const std::string own = DataFilePath(first);
      if (Exists(own) || std::rename(legacy.c_str(), own.c_str()) != 0) continue;
      const std::string legacyValidators = LegacyDataFilePath(first, kHttpValidatorsSuffix);
      if (Exists(legacyValidators))
        std::rename(legacyValidators.c_str(), HttpValidatorsPath(first).c_str());
      ++moves.moved;
      continue;
    }
    if (std::rename(legacy.c_str(), SharedCopyPath(legacy).c_str()) != 0) continue;
    for (const std::string& address : addresses)
      std::remove(LegacyDataFilePath(address, kHttpValidatorsSuffix).c_str());
    ++moves.shared;
  }
  if (moves.moved + moves.shared > 0) SyncDirectory(GetDataDir());
  return moves;
}

std::string MoveChannelDataFile(const std::string& fromUrl, const std::string& toUrl) {
  if (fromUrl == toUrl) return std::string();
  const std::string from = DataFilePath(fromUrl);
  const std::string to = DataFilePath(toUrl);
  // Two files change: the folder, so that no one takes them the other way round.
  DataFileLock lock(from, DataFileLock::kWholeFolder);
  if (!Exists(from)) return std::string();
  if (Exists(to)) return std::string();
  CRssDoc doc;
  if (!doc.ReadDataFile(from).empty()) return std::string();  // kept as it is, unread
  doc.m_strUrl = toUrl;
  // Written before the old file is removed: an error returns with the old file in place, and a
  // stop between the two steps leaves both.
  const std::string error = doc.WriteDataFile(to);
  if (!error.empty()) return error;
  std::remove(from.c_str());
  RemoveHttpValidators(fromUrl);
  RemoveFetchState(fromUrl);
  SyncDirectory(GetDataDir());
  return std::string();
}
