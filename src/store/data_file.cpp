// The channel data file, one per channel in the data folder, named by DataFilePath(address).
// Little-endian, no padding, no trailer:
//
//   text   magic "Morv Gleanpost RssDoc Ver:1.0" (29 bytes, so the file starts with 1D)
//   text   the channel's address
//   text   x16 the header slots, in RssChannelInfo's order
//   uint32 item count n
//   n x    8 texts in RssItem's slot order, int32 read flag, int32 link hash
//
// A text is a length prefix and that many code-page bytes, no terminator. The prefix is one
// byte n when n < 255; FF and n as 2 bytes when n < 65534; otherwise FF FF FF and n as 4 bytes.
// A reader also accepts FF FE FF in front of an ordinary prefix: the text is then that many
// UTF-16LE characters, converted to the code page. The writer never writes that mark.

#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "store/archive.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"

namespace {

const std::string kMagic = "Morv Gleanpost RssDoc Ver:1.0";

// The owner's write bit stands for the file's read-only attribute: such a file is kept.
bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool ReadItem(ArchiveReader& in, RssItem& item) {
  for (int slot = 0; slot < RssItem::kTextCount; ++slot) {
    if (!in.ReadTextField(item.Text(slot))) return false;
  }
  uint32_t read = 0;
  uint32_t hash = 0;
  if (!in.ReadInt32(read) || !in.ReadInt32(hash)) return false;
  item.m_bRead = static_cast<int>(read);
  item.m_nLinkHash = static_cast<int>(hash);
  return true;
}

}  // namespace

std::string CRssDoc::Save() const {
  if (m_strUrl.empty()) return store_texts::EmptyFileName();
  return WriteDataFile(DataFilePath(m_strUrl));
}

std::string CRssDoc::WriteDataFile(const std::string& path) const {
  // A negative limit (a hand-edited tree file) writes no items rather than a broken count.
  const int limit = m_nMaxItems < 0 ? 0 : m_nMaxItems;
  const int count = GetItemCount() < limit ? GetItemCount() : limit;

  DataFileLock lock(path);
  if (IsReadOnlyFile(path)) return store_texts::SaveFileFailed();
  MakeDataFolderOf(path);  // it may have been removed meanwhile
  AtomicFileWriter file(path);
  std::string chunk;
  AppendTextField(chunk, kMagic);
  AppendTextField(chunk, m_strUrl);
  for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot) {
    AppendTextField(chunk, m_info.Slot(slot));
  }
  AppendInt32(chunk, static_cast<uint32_t>(count));
  file.Write(chunk);
  for (int pos = 0; pos < count; ++pos) {
    const RssItem& item = GetItem(pos);
    chunk.clear();
    for (int slot = 0; slot < RssItem::kTextCount; ++slot)
      AppendTextField(chunk, item.Text(slot));
    AppendInt32(chunk, static_cast<uint32_t>(item.m_bRead));
    AppendInt32(chunk, static_cast<uint32_t>(item.m_nLinkHash));
    file.Write(chunk);
  }
  return file.Commit() ? std::string() : store_texts::SaveFileFailed();
}

std::string CRssDoc::ReadDataFile(const std::string& path) {
  DataFileLock lock(path, DataFileLock::kRead);
  ArchiveReader in(path);
  if (!in.IsOpen()) return std::string();

  std::string magic;
  if (!in.ReadTextField(magic) || magic != kMagic) return store_texts::ReadFileFailed();

  // Each field is taken only once it has been read whole; a short file keeps what came before.
  std::string text;
  if (!in.ReadTextField(text)) return store_texts::ReadFileFailed();
  m_strUrl = text;
  for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot) {
    if (!in.ReadTextField(text)) return store_texts::ReadFileFailed();
    m_info.Slot(slot) = text;
  }
  uint32_t count = 0;
  if (!in.ReadInt32(count)) return store_texts::ReadFileFailed();
  m_items.clear();
  for (uint32_t i = 0; i < count; ++i) {
    RssItem item;
    if (!ReadItem(in, item)) return store_texts::ReadFileFailed();
    m_items.push_back(std::move(item));
  }
  return std::string();
}
