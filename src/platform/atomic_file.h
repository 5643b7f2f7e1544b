#pragma once

// Writes a file whole or not at all: the bytes go to a temporary file in the target's folder,
// which is flushed to disk and renamed over the target, and the folder is flushed too. A crash,
// a kill or a full disk leaves either the old file or the new one (a writer that leaves out the
// flushes, FlushToDisk::kNo, is safe from a kill and a full disk alone). A writer that is
// destroyed without a successful Commit removes its temporary file and leaves the target
// untouched.

#include <cstddef>
#include <string>
#include <string_view>

// How far a commit makes sure of the new file.
enum class FlushToDisk {
  kYes,  // the file and its folder are on disk before Commit returns
  // Every reader sees the new file at once, but the system writes it out when it will: only for
  // a file that a crash may lose, empty or cut short without harm, because its reader then
  // takes it for absent or stale.
  kNo,
};

class AtomicFileWriter {
 public:
  // Creates the temporary file. The new file gets the permission bits of the file it replaces
  // (plus the owner's write bit when `makeWritable`), or 0666 less the umask for a new file;
  // with `ownerOnly`, 0600 whatever the old file had (for files that hold secrets: the bytes are
  // never readable by anyone else, not even for a moment).
  explicit AtomicFileWriter(const std::string& path, bool makeWritable = false,
                            bool ownerOnly = false, FlushToDisk flush = FlushToDisk::kYes);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False when the temporary file could not be created or a write has failed.
  bool Ok() const { return fd_ >= 0 && !failed_; }

  void Write(std::string_view bytes);

  // Flushes, renames over the target and flushes the folder (without the flushes for
  // FlushToDisk::kNo). False on any failure, in which case the target is as it was.
  bool Commit();

 private:
  void Flush();

  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  bool failed_ = false;
  FlushToDisk flush_ = FlushToDisk::kYes;
  std::string buffer_;
};

// The name every temporary file of a writer begins with.
constexpr const char* kTempFilePrefix = ".gp-write-";

// Removes the temporary files that writers which died mid-write left in `dir`; a file that a
// live writer (of any process) still holds is left alone. Returns how many were removed.
int RemoveStaleTempFiles(const std::string& dir);

// Flushes a folder's entries to disk, so that renames in it survive a power cut.
void SyncDirectory(const std::string& dir);

// One-call form: the whole content at once.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, bool makeWritable = false,
                         FlushToDisk flush = FlushToDisk::kYes);
