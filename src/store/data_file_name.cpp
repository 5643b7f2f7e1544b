/*
 * Turns a channel's address into paths under GetDataDir(). The readable part comes from
 * LegacyDataFileName and is cut to length only after its conversion to UTF-8, because the file
 * system limits the encoded bytes. HashSuffix works on the address as written, so the case and
 * punctuation that the readable part loses still count in the name.
 */
#include "data_file_name.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <sys/stat.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr size_t kMaxNameBytes = 256;
constexpr size_t kMaxFileSystemNameBytes = 255;  // NAME_MAX on Linux file systems

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// "-" and the address's hash, eight lowercase hexadecimal digits.
std::string HashSuffix(const std::string& url) {
  uint32_t hash = 2166136261u;
  for (const char c : url) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  char text[16];
  std::snprintf(text, sizeof(text), "-%08x", static_cast<unsigned>(hash));
  return text;
}

// A UTF-8 name cut from the front, never inside a character, until `reserved` more bytes fit.
std::string FitName(std::string name, size_t reserved) {
  // The data file reserves 9 bytes for "-" and its hash, which leaves 246; a ".http" beside it
  // reserves 14, which leaves 241. `reserved` must stay within 255, or the unsigned subtraction
  // wraps.
  const size_t room = kMaxFileSystemNameBytes - reserved;
  if (name.size() > room) {
    size_t cut = name.size() - room;
    while (cut < name.size() && IsUtf8Continuation(name[cut]))
      ++cut;
    name.erase(0, cut);
  }
  return name;
}

}  // namespace

std::string LegacyDataFileName(const std::string& url) {
  std::string name = AsciiToLower(url);
  name = TrimLeft(name, "htp:/");
  name = TrimRight(name, ".xml");
  name = RemoveChars(name, "/\\:*?\"<>|.");
  if (name.size() > kMaxNameBytes) name.erase(0, name.size() - kMaxNameBytes);
  return name;
}

std::string MakeDataFileName(const std::string& url) {
  return LegacyDataFileName(url) + HashSuffix(url);
}

std::string DataFileSidecarPath(const std::string& url, const std::string& suffix) {
  const std::string own = HashSuffix(url) + suffix;
  return GetDataDir() + FitName(AnsiToUtf8(LegacyDataFileName(url)), own.size()) + own;
}

std::string DataFilePath(const std::string& url) { return DataFileSidecarPath(url, std::string()); }

std::string LegacyDataFilePath(const std::string& url, const std::string& suffix) {
  return GetDataDir() + FitName(AnsiToUtf8(LegacyDataFileName(url)), suffix.size()) + suffix;
}

bool MakeDataFolderOf(const std::string& dataFilePath) {
  const std::string dir = DirectoryOf(dataFilePath);
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // mkdir makes one level only, so a missing parent fails; EEXIST means that another thread or
  // process made the folder since the stat.
  return mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}
