#pragma once

// The byte encoding of the channel data file: little-endian integers and length-prefixed texts
// (see data_file.cpp for the layout).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Appends the length prefix and the bytes of `text` to `out`.
void AppendTextField(std::string& out, const std::string& text);
void AppendInt32(std::string& out, uint32_t value);

// Reads a file front to back through a small buffer, or bytes already in memory. Every read
// fails, and keeps failing, once the bytes end early or cannot be read; nothing is allocated for
// a length the bytes cannot hold.
class ArchiveReader {
 public:
  explicit ArchiveReader(const std::string& path);
  // Reads `bytes`, which outlive the reader; `modified` is what ModifiedTime tells.
  ArchiveReader(std::string_view bytes, int64_t modified);
  ~ArchiveReader();
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  bool IsOpen() const { return fd_ >= 0 || !fromFile_; }
  // True once every byte of the file has been read.
  bool AtEnd() const { return Remaining() == 0; }
  // The bytes not read yet.
  uint64_t Remaining() const;
  // The file's modification time, seconds since 1970 UTC.
  int64_t ModifiedTime() const { return modified_; }
  bool ReadInt32(uint32_t& value);
  // A text field; a field marked as UTF-16 is converted to the code page.
  bool ReadTextField(std::string& text);
  // The same without a copy where it can: `text` views the bytes in memory, or `converted`,
  // which holds the text when it was marked as UTF-16 or read from a file. The view lasts until
  // `converted` changes.
  bool ReadTextView(std::string_view& text, std::string& converted);

 private:
  bool ReadBytes(void* dest, size_t size);
  bool ReadByte(uint8_t& value);
  bool ReadInt16(uint16_t& value);
  bool ReadLength(uint32_t& length, bool& wide);

  bool fromFile_ = true;
  int fd_ = -1;
  uint64_t fileSize_ = 0;
  uint64_t consumed_ = 0;  // bytes handed out so far
  int64_t modified_ = 0;
  // The bytes at hand: the file's buffer, refilled as it runs out, or the bytes in memory.
  const char* window_ = buffer_;
  size_t bufferPos_ = 0;
  size_t bufferEnd_ = 0;
  bool failed_ = false;
  char buffer_[4096];
};
