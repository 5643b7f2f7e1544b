/*
 * Keeps a map of keys to secrets in one JSON file. Read, Write and Remove each take the folder's
 * lock, load the whole file and then look up or change the map in memory; a change is saved as a
 * whole new file. Load and Store take no lock themselves, so the caller must hold it across the
 * pair, or a change made by another process in between would be lost. Errors come back as text,
 * and an empty string means success.
 */
#include "file_secret_store.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace {

constexpr const char* kFormat = "Gleanpost secrets 1";

// A message in the code page naming a file (whose path is the file system's UTF-8).
std::string FileMessage(const char* utf8Pattern, const std::string& path) {
  return Format(Utf8ToAnsi(utf8Pattern, true).c_str(), Utf8ToAnsi(path, true).c_str());
}

std::string Unreadable(const std::string& path) {
  return FileMessage("无法读取密码文件“%s”。", path);
}

std::string Unwritable(const std::string& path) {
  return FileMessage("无法写入密码文件“%s”。", path);
}

}  // namespace

std::string SecretFallbackNotice(const std::string& filePath) {
  return FileMessage(
      "没有找到桌面的密钥服务（Secret Service），密码保存在状态文件夹的文件“%s”中，"
      "只有您本人可以读取。",
      filePath);
}

// Sets the flag in the call that reports it, so a caller that gets true has to show the notice:
// the next call returns false.
bool TakeSecretFallbackNotice(Profile& profile) {
  if (profile.GetProfileInt("Secrets", "FallbackNoticeShown", 0) != 0) return false;
  profile.WriteProfileInt("Secrets", "FallbackNoticeShown", 1);
  return true;
}

FileSecretStore::FileSecretStore(std::string path) : path_(std::move(path)) {}

std::string FileSecretStore::DefaultPath() { return GetAppDir() + "secrets"; }

std::string FileSecretStore::Load(std::map<std::string, std::string>& secrets) const {
  secrets.clear();
  struct stat st;
  // lstat does not follow a symbolic link, so a link at this path fails the S_ISREG test below and
  // is refused.
  if (lstat(path_.c_str(), &st) != 0) return errno == ENOENT ? std::string() : Unreadable(path_);
  if (!S_ISREG(st.st_mode)) return Unreadable(path_);
  // Someone widened its permissions: the owner's alone again before anything is read from it.
  if ((st.st_mode & 077) != 0 && chmod(path_.c_str(), S_IRUSR | S_IWUSR) != 0)
    return Unreadable(path_);
  std::ifstream file(path_, std::ios::binary);
  if (!file) return Unreadable(path_);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // With exceptions off, a syntax error or an empty file gives a discarded value, which fails
  // is_object() below.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object() || doc.value("format", "") != kFormat || !doc.contains("secrets") ||
      !doc["secrets"].is_object()) {
    return FileMessage("密码文件“%s”已损坏。", path_);
  }
  for (const auto& [key, value] : doc["secrets"].items()) {
    // An entry that is not a string is skipped, so the next save drops it from the file.
    if (value.is_string()) secrets[key] = value.get<std::string>();
  }
  return std::string();
}

std::string FileSecretStore::Store(const std::map<std::string, std::string>& secrets) const {
  nlohmann::json doc = {{"format", kFormat}, {"secrets", nlohmann::json::object()}};
  for (const auto& [key, value] : secrets)
    doc["secrets"][key] = value;
  std::string text;
  // dump throws on a string that is not valid UTF-8. The file has not been touched yet, so its old
  // contents stay.
  try {
    text = doc.dump(1) + "\n";
  } catch (const nlohmann::json::exception&) {
    return Utf8ToAnsi("密码含有无效的字符。", true);  // not UTF-8
  }
  EnsureDirectory(DirectoryOf(path_));
  AtomicFileWriter writer(path_, /*makeWritable=*/true, /*ownerOnly=*/true);
  writer.Write(text);
  if (!writer.Commit()) return Unwritable(path_);
  return std::string();
}

std::string FileSecretStore::Read(const std::string& key, std::string& secret, bool& found) {
  found = false;
  secret.clear();
  FolderLock lock(DirectoryOf(path_));
  std::map<std::string, std::string> secrets;
  std::string error = Load(secrets);
  if (!error.empty()) return error;
  const auto it = secrets.find(key);
  if (it == secrets.end()) return std::string();
  found = true;
  secret = it->second;
  return std::string();
}

std::string FileSecretStore::Write(const std::string& key, const std::string& secret) {
  EnsureDirectory(DirectoryOf(path_));
  FolderLock lock(DirectoryOf(path_));
  std::map<std::string, std::string> secrets;
  std::string error = Load(secrets);
  // Going on with an empty map after a failed load would replace every other secret with this one.
  if (!error.empty()) return error;
  secrets[key] = secret;
  return Store(secrets);
}

std::string FileSecretStore::Remove(const std::string& key) {
  FolderLock lock(DirectoryOf(path_));
  std::map<std::string, std::string> secrets;
  std::string error = Load(secrets);
  if (!error.empty()) return error;
  if (secrets.erase(key) == 0) return std::string();
  // The last key takes the file with it; Load reads a missing file as an empty map. ENOENT means
  // it is already gone, which is the result wanted.
  if (secrets.empty()) {
    if (unlink(path_.c_str()) != 0 && errno != ENOENT) return Unwritable(path_);
    return std::string();
  }
  return Store(secrets);
}
