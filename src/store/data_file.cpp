// The channel data file, one per channel in the data folder, named by DataFilePath(address).
// Little-endian, no padding:
//
//   text   magic "Morv Gleanpost RssDoc Ver:1.0" (29 bytes, so the file starts with 1D)
//   text   the channel's address
//   text   x16 the header slots, in RssChannelInfo's order
//   uint32 item count n
//   n x    8 texts in RssItem's slot order, int32 read flag, int32 link hash
//   the extension block (below), in files written since items carry their identity
//
// A text is a length prefix and that many code-page bytes, no terminator. The prefix is one
// byte n when n < 255; FF and n as 2 bytes when n < 65534; otherwise FF FF FF and n as 4 bytes.
// A reader also accepts FF FE FF in front of an ordinary prefix: the text is then that many
// UTF-16LE characters, converted to the code page. The writer never writes that mark.
//
// The extension block holds what an item has beyond its ten fields. A reader of the layout
// above stops after the n items and never sees it, so older versions read these files as
// before; a file that ends after the items has no extensions. It is
//
//   text   "Gleanpost item extensions 1"
//   n x    uint32 k, then k x (text name, text value), one record per item in item order
//
// with the names
//   guid       the feed's guid (RSS), id (Atom) or rdf:about: the item's identity
//   fetched    when the item was first fetched, decimal seconds since 1970 UTC
//   enclosure  one per enclosure: its length in bytes (decimal, 0 unknown), a tab, its type, a
//              tab, its address
//   thumbnail  the address of the item's picture
//   base       the address relative references in the item's text start from
// Names a reader does not know are skipped. Items of a file without the block have none of
// these (their fetch time is then taken as the file's time); a block cut short is a file that
// fails to read, the items read before it kept.

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_comparer.h"
#include "store/archive.h"
#include "store/data_file_format.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"

namespace {

// The owner's write bit stands for the file's read-only attribute: such a file is kept.
bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

void AppendExtensions(std::string& out, const RssItem& item) {
  std::vector<std::pair<const char*, std::string>> fields;
  if (!item.m_strGuid.empty()) fields.emplace_back(kExtensionGuid, item.m_strGuid);
  if (item.m_tFetched != 0) fields.emplace_back(kExtensionFetched, std::to_string(item.m_tFetched));
  for (const RssEnclosure& enclosure : item.m_enclosures) {
    fields.emplace_back(kExtensionEnclosure, std::to_string(enclosure.nLength) + "\t" +
                                                 enclosure.strType + "\t" + enclosure.strUrl);
  }
  if (!item.m_strThumbnail.empty()) fields.emplace_back(kExtensionThumbnail, item.m_strThumbnail);
  if (!item.m_strBase.empty()) fields.emplace_back(kExtensionBase, item.m_strBase);
  AppendInt32(out, static_cast<uint32_t>(fields.size()));
  for (const auto& [name, value] : fields) {
    AppendTextField(out, name);
    AppendTextField(out, value);
  }
}

// The extension block after the items, when the file has one; false when it is cut short
// (the file then fails to read, the items read before it kept).
bool ReadExtensionBlock(ArchiveReader& in, RssItemArray& items) {
  const ExtensionBlock block = OpenExtensionBlock(in);
  if (block != ExtensionBlock::kPresent) return block == ExtensionBlock::kAbsent;
  std::string name;
  std::string value;
  for (RssItem& item : items) {
    if (!ReadItemExtensions(in, item, name, value)) return false;
  }
  return true;
}

// The bytes of the file `doc` is written as, handed to `sink` in pieces; a sink that is no
// longer Ok() is given no more.
template <typename Sink>
void WriteLayout(const CRssDoc& doc, const std::vector<bool>& within, uint32_t count, Sink& sink) {
  std::string chunk;
  AppendTextField(chunk, kDataFileMagic);
  AppendTextField(chunk, doc.m_strUrl);
  for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot) {
    AppendTextField(chunk, doc.m_info.Slot(slot));
  }
  AppendInt32(chunk, count);
  sink.Write(chunk);
  for (size_t pos = 0; pos < doc.m_items.size() && sink.Ok(); ++pos) {
    if (!within[pos]) continue;
    const RssItem& item = doc.m_items[pos];
    chunk.clear();
    for (int slot = 0; slot < RssItem::kTextCount; ++slot)
      AppendTextField(chunk, item.Text(slot));
    AppendInt32(chunk, static_cast<uint32_t>(item.m_bRead));
    AppendInt32(chunk, static_cast<uint32_t>(item.m_nLinkHash));
    sink.Write(chunk);
  }
  chunk.clear();
  AppendTextField(chunk, kExtensionsMagic);
  for (size_t pos = 0; pos < doc.m_items.size() && sink.Ok(); ++pos) {
    if (!within[pos]) continue;
    AppendExtensions(chunk, doc.m_items[pos]);
    if (chunk.size() >= 4096) {
      sink.Write(chunk);
      chunk.clear();
    }
  }
  sink.Write(chunk);
}

}  // namespace

std::string CRssDoc::Save() const {
  if (m_strUrl.empty()) return store_texts::EmptyFileName();
  return WriteDataFile(DataFilePath(m_strUrl));
}

std::string CRssDoc::WriteDataFile(const std::string& path) const {
  // Past the limit (lowered since the document was read) only the newest items are written.
  const std::vector<bool> within = ItemsWithinLimit();
  const auto count = static_cast<uint32_t>(std::count(within.begin(), within.end(), true));

  DataFileLock lock(path);
  if (IsReadOnlyFile(path)) return store_texts::SaveFileFailed();
  // A file that holds these very bytes already is left as it is: an update that brought
  // nothing new costs no new file, no flush to disk and no rename.
  {
    FileComparer same(path);
    if (same.Ok()) {
      WriteLayout(*this, within, count, same);
      if (same.Same()) return std::string();
    }
  }
  MakeDataFolderOf(path);  // it may have been removed meanwhile
  AtomicFileWriter file(path);
  WriteLayout(*this, within, count, file);
  return file.Commit() ? std::string() : store_texts::SaveFileFailed();
}

std::string CRssDoc::ReadDataFileHeader(const std::string& path) {
  DataFileLock lock(path, DataFileLock::kRead);
  ArchiveReader in(path);
  if (!in.IsOpen()) return std::string();
  return ReadHeaderFields(in, &m_strUrl, &m_info) ? std::string() : store_texts::ReadFileFailed();
}

std::string CRssDoc::ReadDataFile(const std::string& path) {
  DataFileLock lock(path, DataFileLock::kRead);
  ArchiveReader in(path);
  if (!in.IsOpen()) return std::string();
  if (!ReadHeaderFields(in, &m_strUrl, &m_info)) return store_texts::ReadFileFailed();
  uint32_t count = 0;
  if (!in.ReadInt32(count)) return store_texts::ReadFileFailed();
  m_items.clear();
  // Room for as many items as the rest of the file can hold (an item takes 16 bytes at least),
  // never for a count it cannot.
  m_items.reserve(static_cast<size_t>(std::min<uint64_t>(count, in.Remaining() / 16)));
  for (uint32_t i = 0; i < count; ++i) {
    RssItem item;
    // Until the extension block says otherwise, an item came no later than the file's save.
    item.m_tFetched = in.ModifiedTime();
    if (!ReadItemFields(in, item)) return store_texts::ReadFileFailed();
    m_items.push_back(std::move(item));
  }
  return ReadExtensionBlock(in, m_items) ? std::string() : store_texts::ReadFileFailed();
}
