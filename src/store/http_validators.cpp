#include "http_validators.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/data_file_name.h"

namespace {

constexpr char kMagic[] = "Gleanpost HTTP validators 1";
constexpr char kSuffix[] = ".http";
constexpr size_t kMaxFileSystemNameBytes = 255;

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool BreaksALine(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

std::string HttpValidatorsPath(const std::string& url) {
  std::string name = AnsiToUtf8(MakeDataFileName(url));
  const size_t room = kMaxFileSystemNameBytes - (sizeof(kSuffix) - 1);
  if (name.size() > room) {
    size_t cut = name.size() - room;
    while (cut < name.size() && IsUtf8Continuation(name[cut]))
      ++cut;
    name.erase(0, cut);
  }
  return GetDataDir() + name + kSuffix;
}

bool ReadHttpValidators(const std::string& url, const std::string& encoding, HttpValidators& out) {
  out = HttpValidators();
  std::ifstream file(HttpValidatorsPath(url), std::ios::binary);
  if (!file) return false;
  std::string lines[5];
  for (std::string& line : lines) {
    if (!std::getline(file, line)) return false;
  }
  if (lines[0] != kMagic || lines[1] != url || lines[2] != encoding) return false;
  out.etag = lines[3];
  out.lastModified = lines[4];
  return true;
}

bool WriteHttpValidators(const std::string& url, const std::string& encoding,
                         const HttpValidators& validators) {
  if (validators.empty() || BreaksALine(url) || BreaksALine(encoding) ||
      BreaksALine(validators.etag) || BreaksALine(validators.lastModified)) {
    RemoveHttpValidators(url);
    return validators.empty();
  }
  const std::string text = std::string(kMagic) + "\n" + url + "\n" + encoding + "\n" +
                           validators.etag + "\n" + validators.lastModified + "\n";
  if (WriteFileAtomically(HttpValidatorsPath(url), text, /*makeWritable=*/true)) return true;
  RemoveHttpValidators(url);
  return false;
}

void RemoveHttpValidators(const std::string& url) { std::remove(HttpValidatorsPath(url).c_str()); }
