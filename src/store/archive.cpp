/*
 * Encodes integers and length-prefixed texts, and decodes them from a file or from memory. Both
 * sources share one window: a file refills buffer_ through it, while memory is a single window
 * that cannot be refilled. Reads pass through ReadBytes, except that ReadTextView takes text from
 * memory in place and must itself advance bufferPos_ and consumed_ together. The first read that
 * runs short sets failed_, which makes later reads return false.
 */
#include "archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/code_page.h"

void AppendInt32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendTextField(std::string& out, const std::string& text) {
  const size_t n = text.size();
  // A first byte of FF announces a wider form, so one byte holds lengths up to 254. A length of
  // 300 becomes FF 2C 01.
  if (n < 0xFF) {
    out += static_cast<char>(n);
  } else if (n < 0xFFFE) {
    out += '\xFF';
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>((n >> 8) & 0xFF);
  } else {
    // The words FFFE and FFFF are marks, not lengths, so the 32-bit form starts at 65534, written
    // FF FF FF FE FF 00 00.
    out += "\xFF\xFF\xFF";
    AppendInt32(out, static_cast<uint32_t>(n));
  }
  out += text;
}

ArchiveReader::ArchiveReader(const std::string& path) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat st;
  // Remaining relies on st_size, which is dependable for regular files only. Resetting fd_ makes
  // IsOpen false and keeps the destructor from closing the descriptor twice.
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd_);
    fd_ = -1;
    return;
  }
  fileSize_ = static_cast<uint64_t>(st.st_size);
  modified_ = static_cast<int64_t>(st.st_mtime);
}

ArchiveReader::ArchiveReader(std::string_view bytes, int64_t modified)
    : fromFile_(false),
      fileSize_(bytes.size()),
      modified_(modified),
      window_(bytes.data()),
      bufferEnd_(bytes.size()) {}

ArchiveReader::~ArchiveReader() {
  if (fd_ >= 0) close(fd_);
}

uint64_t ArchiveReader::Remaining() const {
  // A file may grow after its size was taken, letting consumed_ pass fileSize_; the unsigned
  // subtraction would then wrap.
  return fileSize_ > consumed_ ? fileSize_ - consumed_ : 0;
}

bool ArchiveReader::ReadBytes(void* dest, size_t size) {
  if (failed_ || !IsOpen()) return false;
  auto* out = static_cast<char*>(dest);
  // A size of 0 also ends here, so an empty text succeeds even at the end of the data.
  if (bufferEnd_ - bufferPos_ >= size) {  // the common case, without the loop
    std::memcpy(out, window_ + bufferPos_, size);
    bufferPos_ += size;
    consumed_ += size;
    return true;
  }
  while (size > 0) {
    if (bufferPos_ == bufferEnd_) {
      if (!fromFile_) return failed_ = true, false;
      // Large reads go straight to the destination; small ones refill the buffer.
      if (size >= sizeof(buffer_)) {
        const ssize_t n = read(fd_, out, size);
        // An interrupted read is tried again. A result of 0 means the file ended with bytes still
        // owed, which fails just as an error does.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failed_ = true, false;
        out += n;
        size -= static_cast<size_t>(n);
        consumed_ += static_cast<uint64_t>(n);
        continue;
      }
      const ssize_t n = read(fd_, buffer_, sizeof(buffer_));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return failed_ = true, false;
      bufferPos_ = 0;
      bufferEnd_ = static_cast<size_t>(n);
    }
    // With 6 bytes left and 10 wanted, this copies 6, and the next pass refills the buffer and
    // copies the other 4.
    const size_t take = std::min(size, bufferEnd_ - bufferPos_);
    std::memcpy(out, window_ + bufferPos_, take);
    bufferPos_ += take;
    out += take;
    size -= take;
    consumed_ += take;
  }
  return true;
}

bool ArchiveReader::ReadByte(uint8_t& value) { return ReadBytes(&value, 1); }

bool ArchiveReader::ReadInt16(uint16_t& value) {
  uint8_t b[2];
  if (!ReadBytes(b, 2)) return false;
  value = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool ArchiveReader::ReadInt32(uint32_t& value) {
  uint8_t b[4];
  if (!ReadBytes(b, 4)) return false;
  // Each byte is widened to unsigned first, because shifting a promoted int by 24 would overflow
  // for a top byte of 80 or more.
  value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
          (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

// Tries byte, word and 32-bit lengths in turn, going wider when the narrower one holds its mark.
// After the UTF-16 mark, `length` counts two-byte units: FF FE FF 03 gives 3 with `wide` set, so 6
// bytes of text follow.
bool ArchiveReader::ReadLength(uint32_t& length, bool& wide) {
  wide = false;
  uint8_t byteLength = 0;
  if (!ReadByte(byteLength)) return false;
  if (byteLength < 0xFF) return length = byteLength, true;
  uint16_t wordLength = 0;
  if (!ReadInt16(wordLength)) return false;
  if (wordLength == 0xFFFE) {
    // FF FE FF: the text is UTF-16; an ordinary prefix with its character count follows.
    wide = true;
    if (!ReadByte(byteLength)) return false;
    if (byteLength < 0xFF) return length = byteLength, true;
    if (!ReadInt16(wordLength)) return false;
  }
  // FFFE gets here only after the UTF-16 mark, where it is a plain length of 65534.
  if (wordLength < 0xFFFF) return length = wordLength, true;
  return ReadInt32(length);
}

bool ArchiveReader::ReadTextField(std::string& text) {
  uint32_t length = 0;
  bool wide = false;
  if (!ReadLength(length, wide)) return false;
  // Doubling in 64 bits matters: a count of 0x80000000 would wrap to 0 in 32 bits and pass the
  // check below.
  const uint64_t bytes = wide ? uint64_t{length} * 2 : uint64_t{length};
  if (bytes > Remaining()) return failed_ = true, false;
  std::string raw(static_cast<size_t>(bytes), '\0');
  if (!ReadBytes(raw.data(), raw.size())) return false;
  text = wide ? Utf16LeToAnsi(raw.data(), length) : std::move(raw);
  return true;
}

bool ArchiveReader::ReadTextView(std::string_view& text, std::string& converted) {
  if (fromFile_) {
    if (!ReadTextField(converted)) return false;
    text = converted;
    return true;
  }
  if (failed_) return false;
  // The prefixes of nearly every text, one byte or FF and two, read in place.
  const auto* p = reinterpret_cast<const unsigned char*>(window_ + bufferPos_);
  const size_t left = bufferEnd_ - bufferPos_;
  size_t prefix = 0;
  size_t length = 0;
  if (left >= 1 && p[0] < 0xFF) {
    prefix = 1;
    length = p[0];
  } else if (left >= 3 && p[0] == 0xFF && (p[1] | (p[2] << 8)) < 0xFFFE) {
    prefix = 3;
    length = static_cast<size_t>(p[1] | (p[2] << 8));
  }
  // A prefix of 0 means a marked or cut-off prefix; ReadLength below decodes the first and fails
  // on the second.
  if (prefix > 0) {
    if (length > left - prefix) return failed_ = true, false;
    text = std::string_view(window_ + bufferPos_ + prefix, length);
    bufferPos_ += prefix + length;
    consumed_ += prefix + length;
    return true;
  }
  uint32_t units = 0;
  bool wide = false;
  if (!ReadLength(units, wide)) return false;
  const uint64_t bytes = wide ? uint64_t{units} * 2 : uint64_t{units};
  if (bytes > Remaining()) return failed_ = true, false;
  // Taken after ReadLength has stepped over the prefix and before the position moves past the
  // text.
  const char* start = window_ + bufferPos_;
  bufferPos_ += static_cast<size_t>(bytes);
  consumed_ += bytes;
  if (wide) {
    converted = Utf16LeToAnsi(start, units);
    text = converted;
  } else {
    text = std::string_view(start, static_cast<size_t>(bytes));
  }
  return true;
}
