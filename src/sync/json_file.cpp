/*
 * Reads and writes JSON files that carry a "format" name, which tells one kind of file from
 * another. Errors come back as text, and an empty text means success.
 */
#include "json_file.h"

#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/text.h"

std::string SyncDir() { return GetAppDir() + "Sync/"; }

std::string ReadJsonFile(const std::string& path, const char* format, nlohmann::json& doc) {
  doc = nullptr;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::string();
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Without exceptions a syntax error gives a discarded value, which is no object and so fails the
  // next test.
  nlohmann::json read = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // is_object() has to come first: value() throws on anything but an object.
  if (!read.is_object() || read.value("format", "") != format) {
    return Format(Utf8ToAnsi("同步文件“%s”已损坏。", true).c_str(), Utf8ToAnsi(path, true).c_str());
  }
  doc = std::move(read);
  return std::string();
}

std::string WriteJsonFile(const std::string& path, const char* format, nlohmann::json doc) {
  // `doc` is a by-value copy, so the caller's document does not gain the field.
  doc["format"] = format;
  std::string text;
  try {
    text = doc.dump() + "\n";
  } catch (const nlohmann::json::exception&) {
    // A text that is not UTF-8; ours are converted before they get here.
    return Utf8ToAnsi("同步文件含有无效的字符。", true);
  }
  EnsureDirectory(DirectoryOf(path));
  if (!WriteFileAtomically(path, text)) {
    return Format(Utf8ToAnsi("无法写入同步文件“%s”。", true).c_str(),
                  Utf8ToAnsi(path, true).c_str());
  }
  return std::string();
}
