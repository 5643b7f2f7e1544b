#include "store/read_flag_save.h"

#include <unordered_map>
#include <utility>

#include "platform/paths.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/item_identity.h"
#include "store/store_texts.h"

std::string SaveReadFlags(CRssDoc& doc) {
  if (doc.m_strUrl.empty()) return store_texts::EmptyFileName();
  const std::string path = DataFilePath(doc.m_strUrl);
  DataFileLock lock(path);

  CRssDoc onDisk;
  onDisk.SetMaxItems(doc.m_nMaxItems);
  if (!FileExists(path) || !onDisk.ReadDataFile(path).empty() || onDisk.m_strUrl != doc.m_strUrl)
    return doc.WriteDataFile(path);

  std::unordered_map<std::string, int> readFlags;
  readFlags.reserve(doc.m_items.size());
  for (const RssItem& item : doc.m_items)
    readFlags[ItemKey(item)] = item.m_bRead;
  for (RssItem& item : onDisk.m_items) {
    const auto found = readFlags.find(ItemKey(item));
    if (found != readFlags.end()) item.m_bRead = found->second;
  }
  std::string error = onDisk.WriteDataFile(path);
  if (error.empty()) doc = std::move(onDisk);
  return error;
}
