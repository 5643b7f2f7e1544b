#pragma once

// A channel's data file read for a look at every item's texts where they lie in the bytes read,
// building only the items asked for: the search's reader, which needs the titles and dates of
// every item but whole items only of the few it finds. It finds what CRssDoc::ReadDataFile reads
// from the same file: no items when the header does not read whole, the items before a fault
// and none after it, and the extension block's records as far as they read.
//
// The file is read in windows of a fixed size (larger only for an item that does not fit one),
// so the bytes stay in the processor's cache between the read and the look, and a search of
// many files touches no new memory for each.
//
// It takes no data-file lock: every writer replaces a data file whole (written beside it, then
// renamed over it), so the file opened is one version, before or after any replacement, for as
// long as it is read; several scans can read at once, and none waits for a writer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/archive.h"
#include "store/data_file_format.h"
#include "store/rss_item.h"

class DataFileScan {
 public:
  DataFileScan();
  ~DataFileScan();
  DataFileScan(const DataFileScan&) = delete;
  DataFileScan& operator=(const DataFileScan&) = delete;

  // Opens the file and reads its header, keeping the file open until Close, ReadExtensions, a
  // fault, the next Open or the end of the scan. False when there is no readable data file or
  // its header or item count does not read whole: it has no items.
  bool Open(const std::string& path);
  // Stops reading the file; the current item stays as it was read.
  void Close();

  // Steps to the next item; false after the last one or at a fault.
  bool Next();
  // The position of the current item in its document.
  int Position() const { return static_cast<int>(next_) - 1; }
  // The current item's text in slot 0 .. 7 (RssItem's order), valid until Next.
  std::string_view Text(int slot) const { return fields_.texts[slot]; }
  // The current item, whole but for its extension record (ReadExtensions).
  RssItem Item() const;

  // An item built from the file (Item), by its position.
  using PlacedItem = std::pair<int, RssItem*>;
  // Reads the extension block into `items`, in position order, as far as the last of them,
  // after stepping over any items not read yet. Nothing when the items did not read whole.
  void ReadExtensions(const std::vector<PlacedItem>& items);

  // The size of a window, and the most held at once so far (for the tests).
  static constexpr size_t kWindow = 128 * 1024;
  size_t Capacity() const { return capacity_; }

 private:
  // Reads from the file into the buffer, which from then on starts with the bytes from `start`
  // on, and sets the reader at them. False when no byte came.
  bool Refill(size_t start);
  // Runs `parse` on the reader until it reads whole (`begin`, when given, is then where it began
  // in the buffer) or the file has no more bytes; on a failure the reader stands where `parse`
  // began.
  template <typename Parse>
  bool Attempt(Parse parse, size_t* begin = nullptr);
  size_t Offset() const;

  int fd_ = -1;
  uint64_t fileLeft_ = 0;  // bytes of the file not read yet
  int64_t modified_ = 0;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t end_ = 0;  // bytes in the buffer, all of them the reader's
  std::unique_ptr<ArchiveReader> in_;
  uint32_t count_ = 0;
  uint32_t next_ = 0;  // items read so far
  bool faulted_ = false;
  ItemFieldsView fields_;
};
