#include "http_validators.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "platform/file_comparer.h"
#include "store/data_file_name.h"

namespace {

constexpr char kMagic[] = "Gleanpost HTTP validators 1";

bool BreaksALine(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

}  // namespace

std::string HttpValidatorsPath(const std::string& url) {
  return DataFileSidecarPath(url, kHttpValidatorsSuffix);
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
  const std::string path = HttpValidatorsPath(url);
  // Unchanged (a feed served again as it was): nothing to write.
  FileComparer same(path);
  same.Write(text);
  if (same.Same()) return true;
  // Not flushed to disk: the data file these describe was flushed before they are written, so
  // whatever a crash leaves of them (nothing, an empty or cut file, the earlier answer's) either
  // fails to read, which only makes the next fetch whole, or describes a file that is on disk.
  if (WriteFileAtomically(path, text, /*makeWritable=*/true, FlushToDisk::kNo)) return true;
  RemoveHttpValidators(url);
  return false;
}

void RemoveHttpValidators(const std::string& url) { std::remove(HttpValidatorsPath(url).c_str()); }
