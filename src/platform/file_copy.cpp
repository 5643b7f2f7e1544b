/*
 * Reads the original into memory, writes it to a temporary file in the same folder, and gives that
 * file its final name only once content, mode and times are on disk. The temporary name goes away
 * whether or not this worked.
 */
#include "platform/file_copy.h"

#include <cerrno>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/file_read.h"
#include "platform/paths.h"

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string TimeSuffix() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
  return text;
}

}  // namespace

std::string KeepCopyBeside(const std::string& path, const std::string& reason) {
  struct stat st {};
  std::string bytes;
  if (stat(path.c_str(), &st) != 0 || ReadFileWhole(path, bytes) != FileRead::kRead)
    return std::string();

  // Written under a name of our own first, then linked to its final name: link() never replaces
  // a file, so two copies made in the same second both survive.
  std::string temp = DirectoryOf(path) + "/" + kTempFilePrefix + "XXXXXX";
  const int out = mkstemp(temp.data());
  if (out < 0) return std::string();
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  // The times are set after the writing, which would itself change them, and fsync comes last to
  // cover them too. The owner's read bit is added so that the copy stays readable: mode 0200
  // becomes 0600.
  const bool written = WriteAll(out, bytes) && fchmod(out, (st.st_mode & 07777) | S_IRUSR) == 0 &&
                       futimens(out, times) == 0 && fsync(out) == 0;
  close(out);
  std::string kept;
  if (written) {
    const std::string base = path + "." + reason + "-" + TimeSuffix();
    // Only a taken name moves on to the next suffix, up to "-99"; another error would recur under
    // each name.
    for (int n = 1; n < 100 && kept.empty(); ++n) {
      const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
      if (link(temp.c_str(), name.c_str()) == 0) {
        kept = name;
      } else if (errno != EEXIST) {
        break;
      }
    }
  }
  unlink(temp.c_str());
  if (!kept.empty()) {
    // Syncing the folder makes the new name itself last through a crash, as the file's own fsync
    // covers only its content.
    const int dir = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  return kept;
}
