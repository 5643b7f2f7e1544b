#include "paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"

namespace {

std::mutex& OverrideMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& OverrideDir() {
  static std::string dir;
  return dir;
}

std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string XdgDataDir() {
  std::string base = EnvValue("XDG_DATA_HOME");
  if (base.empty() || base[0] != '/') {
    const std::string home = EnvValue("HOME");
    if (home.empty()) return std::string();
    base = WithSlash(home) + ".local/share";
  }
  return WithSlash(base) + "Gleanpost/";
}

// True when `dir` is the folder the build installs its programs into (the package's /usr/bin).
bool IsInstalledProgramDir(const std::string& dir) {
  char resolved[PATH_MAX];
  if (!realpath(GP_INSTALLED_BINDIR, resolved)) return false;
  return WithSlash(resolved) == dir;
}

}  // namespace

void SetAppDirOverride(const std::string& dir) {
  std::lock_guard<std::mutex> lock(OverrideMutex());
  OverrideDir() = WithSlash(dir);
}

std::string GetExecutableDir() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1);
}

std::string GetAppDir() {
  {
    std::lock_guard<std::mutex> lock(OverrideMutex());
    if (!OverrideDir().empty()) return OverrideDir();
  }
  const std::string fromEnv = EnvValue("GLEANPOST_HOME");
  if (!fromEnv.empty()) return WithSlash(fromEnv);
  const std::string exeDir = GetExecutableDir();
  // An installed program is no portable copy, even where its folder is writable (root's
  // /usr/bin, an install under the home): its state goes to the user's data folder.
  if (!exeDir.empty() && access(exeDir.c_str(), W_OK) == 0 && !IsInstalledProgramDir(exeDir))
    return exeDir;
  return XdgDataDir();
}

std::string GetDataDir() {
  const std::string appDir = GetAppDir();
  return appDir.empty() ? std::string() : appDir + "Data/";
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return regular;
}

bool EnsureDirectory(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/')
    trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  if (slash != std::string::npos && slash > 0 && !EnsureDirectory(trimmed.substr(0, slash))) {
    return false;
  }
  return mkdir(trimmed.c_str(), 0777) == 0 || errno == EEXIST;
}

bool CanWriteIn(const std::string& dir) {
  std::string probe = WithSlash(dir) + kTempFilePrefix + "XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

// A folder of ours that only we can enter: ours, a real folder (no link), mode 0700.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != getuid()) return false;
  if ((st.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

std::string MakePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return IsPrivateFolder(path) ? WithSlash(path) : std::string();
}

bool IsOwnFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

std::mutex& FallbackMutex() {
  static std::mutex mutex;
  return mutex;
}

// The fresh folder made when the usual name was taken: one per run, removed at its end.
std::string& FallbackDir() {
  static std::string dir;
  return dir;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void RemoveFallbackDir() {
  std::lock_guard<std::mutex> lock(FallbackMutex());
  if (!FallbackDir().empty()) nftw(FallbackDir().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  FallbackDir().clear();
}

}  // namespace

std::string GetPrivateTempDir() {
  std::string dir;
  const std::string runtime = EnvValue("XDG_RUNTIME_DIR");
  if (!runtime.empty() && IsOwnFolder(runtime))
    dir = MakePrivateFolder(WithSlash(runtime) + "gleanpost");
  std::string tmp = EnvValue("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  if (dir.empty())
    dir = MakePrivateFolder(WithSlash(tmp) + "gleanpost-" + std::to_string(getuid()));
  if (!dir.empty()) return dir;

  // The usual name is taken by someone else: a fresh folder of our own instead, the same one
  // for the whole run, and gone when the run ends.
  std::lock_guard<std::mutex> lock(FallbackMutex());
  std::string& fallback = FallbackDir();
  if (!fallback.empty() && IsPrivateFolder(fallback)) return WithSlash(fallback);
  std::string pattern = WithSlash(tmp) + "gleanpost-XXXXXX";
  if (!mkdtemp(pattern.data())) return std::string();
  [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveFallbackDir) == 0;
  fallback = pattern;
  return WithSlash(pattern);
}
