#include "data_file_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DataFileScan::DataFileScan() = default;

DataFileScan::~DataFileScan() { Close(); }

void DataFileScan::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  fileLeft_ = 0;
}

bool DataFileScan::Open(const std::string& path) {
  Close();
  in_.reset();
  end_ = 0;
  count_ = 0;
  next_ = 0;
  faulted_ = false;
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return Close(), false;
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return Close(), false;
  fileLeft_ = static_cast<uint64_t>(st.st_size);
  modified_ = static_cast<int64_t>(st.st_mtime);
  if (!buffer_) {
    buffer_.reset(new char[kWindow]);
    capacity_ = kWindow;
  }
  Refill(0);
  const bool header =
      Attempt([](ArchiveReader& in) { return ReadHeaderFields(in, nullptr, nullptr); }) &&
      Attempt([this](ArchiveReader& in) { return in.ReadInt32(count_); });
  if (!header) Close();
  return header;
}

size_t DataFileScan::Offset() const { return end_ - static_cast<size_t>(in_->Remaining()); }

bool DataFileScan::Refill(size_t start) {
  // What the reader has not taken goes to the front; a buffer that it fills grows.
  std::memmove(buffer_.get(), buffer_.get() + start, end_ - start);
  end_ -= start;
  if (end_ == capacity_ && fd_ >= 0 && fileLeft_ > 0) {
    std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }
  size_t added = 0;
  while (fd_ >= 0 && fileLeft_ > 0 && end_ < capacity_) {
    const size_t room = static_cast<size_t>(std::min<uint64_t>(capacity_ - end_, fileLeft_));
    const ssize_t n = read(fd_, buffer_.get() + end_, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Close();  // the file ends here (shorter than it said, or unreadable from here on)
      break;
    }
    end_ += static_cast<size_t>(n);
    fileLeft_ -= static_cast<uint64_t>(n);
    added += static_cast<size_t>(n);
  }
  in_ = std::make_unique<ArchiveReader>(std::string_view(buffer_.get(), end_), modified_);
  return added > 0;
}

template <typename Parse>
bool DataFileScan::Attempt(Parse parse, size_t* begin) {
  for (;;) {
    const size_t start = Offset();
    if (parse(*in_)) {
      if (begin) *begin = start;
      return true;
    }
    if (!Refill(start)) return false;
  }
}

bool DataFileScan::Next() {
  if (!in_ || faulted_ || next_ >= count_) return false;
  if (!Attempt([this](ArchiveReader& in) { return ReadItemFields(in, fields_); })) {
    faulted_ = true;
    Close();
    return false;
  }
  ++next_;
  return true;
}

RssItem DataFileScan::Item() const {
  RssItem item;
  for (int slot = 0; slot < RssItem::kTextCount; ++slot)
    item.Text(slot).assign(fields_.texts[slot]);
  item.m_bRead = static_cast<int>(fields_.read);
  item.m_nLinkHash = static_cast<int>(fields_.hash);
  // Until the extension block says otherwise, an item came no later than the file's save.
  item.m_tFetched = modified_;
  return item;
}

void DataFileScan::ReadExtensions(const std::vector<PlacedItem>& items) {
  while (Next()) {
  }
  if (!in_ || faulted_ || items.empty()) return;
  ExtensionBlock block = ExtensionBlock::kCut;
  Attempt([&](ArchiveReader& in) {
    // The end of the buffer is the end of the items only where the file ends.
    if (in.AtEnd() && fd_ >= 0) return false;
    block = OpenExtensionBlock(in);
    return block != ExtensionBlock::kCut;
  });
  std::string name;
  std::string value;
  auto wanted = items.begin();
  for (uint32_t pos = 0; block == ExtensionBlock::kPresent && wanted != items.end(); ++pos) {
    // A record goes into its item once it is in the buffer whole; one cut short by the file's
    // end gives its item the fields before the cut, as the whole document's reader does.
    size_t begin = 0;
    const bool whole =
        pos < count_ &&
        Attempt([&](ArchiveReader& in) { return SkipItemExtensions(in, value); }, &begin);
    RssItem* item = wanted->first == static_cast<int>(pos) ? wanted->second : nullptr;
    if (!whole) {
      if (item && pos < count_) ReadItemExtensions(*in_, *item, name, value);
      break;
    }
    if (!item) continue;
    ArchiveReader record(std::string_view(buffer_.get() + begin, Offset() - begin), modified_);
    ReadItemExtensions(record, *item, name, value);
    ++wanted;
  }
  Close();
}
