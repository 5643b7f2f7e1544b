#include "data_file_name.h"

#include <cerrno>

#include <sys/stat.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr size_t kMaxNameBytes = 256;
constexpr size_t kMaxFileSystemNameBytes = 255;  // NAME_MAX on Linux file systems

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string MakeDataFileName(const std::string& url) {
  std::string name = AsciiToLower(url);
  name = TrimLeft(name, "htp:/");
  name = TrimRight(name, ".xml");
  name = RemoveChars(name, "/\\:*?\"<>|.");
  if (name.size() > kMaxNameBytes) name.erase(0, name.size() - kMaxNameBytes);
  return name;
}

std::string DataFilePath(const std::string& url) {
  std::string name = AnsiToUtf8(MakeDataFileName(url));
  if (name.size() > kMaxFileSystemNameBytes) {
    size_t cut = name.size() - kMaxFileSystemNameBytes;
    while (cut < name.size() && IsUtf8Continuation(name[cut]))
      ++cut;
    name.erase(0, cut);
  }
  return GetDataDir() + name;
}

bool MakeDataFolderOf(const std::string& dataFilePath) {
  const std::string dir = DirectoryOf(dataFilePath);
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}
