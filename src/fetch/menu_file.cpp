/*
 * Turns menu text into a tree of entries and decides when the stored file is due for another
 * fetch. Reading runs from the file's bytes through decoding to UTF-8, a nesting check and TinyXML
 * to a recursive walk that converts the texts back to the code page. Both readers empty the
 * caller's list first and fill it only after the last check has passed, so a refused file never
 * leaves a partial menu.
 */
#include "menu_file.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>

#include <tinyxml.h>

#include "fetch/feed_encoding.h"
#include "platform/code_page.h"
#include "platform/file_read.h"
#include "store/xml_nesting.h"

namespace {

// TinyXML may read a few bytes past the end of a truncated text; zeros there keep it inside.
constexpr size_t kPadding = 16;

std::string Attribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? Utf8ToCodePage(value) : std::string();
}

// Recurses once per submenu level, so stack use follows the file's nesting; ParseMenuFile bounds
// that before calling.
void ReadEntries(const TiXmlElement& parent, std::vector<MenuFileEntry>& into) {
  for (const TiXmlElement* e = parent.FirstChildElement(); e; e = e->NextSiblingElement()) {
    MenuFileEntry entry;
    const std::string& tag = e->ValueStr();
    if (tag == "item") {
      entry.kind = MenuFileEntry::kItem;
    } else if (tag == "submenu") {
      entry.kind = MenuFileEntry::kSubmenu;
      ReadEntries(*e, entry.children);
    } else if (tag == "block") {
      entry.kind = MenuFileEntry::kBlock;
    } else {
      continue;
    }
    // A block keeps its three texts empty even when its element carries such attributes.
    if (entry.kind != MenuFileEntry::kBlock) {
      entry.strName = Attribute(*e, "name");
      entry.strUrl = Attribute(*e, "url");
      entry.strColor = Attribute(*e, "color");
    }
    into.push_back(std::move(entry));
  }
}

}  // namespace

bool ParseMenuFile(std::string bytes, std::vector<MenuFileEntry>& entries) {
  entries.clear();
  const FeedEncoding encoding = DecideFeedEncoding(bytes, std::string_view());
  std::string source = DecodeFeed(std::move(bytes), encoding);
  // Must come before the parse: TinyXML descends recursively, as ReadEntries does, and a deeply
  // nested text could exhaust the stack.
  if (!XmlDepthWithin(source)) return false;
  source.append(kPadding, '\0');
  TiXmlDocument doc;
  doc.Parse(source.c_str(), nullptr, TIXML_ENCODING_UTF8);
  // A DOCTYPE with an internal subset stops the parse without an error: the missing root says it.
  if (doc.Error()) return false;
  const TiXmlElement* menu = doc.FirstChildElement("menu");
  if (!menu) return false;
  ReadEntries(*menu, entries);
  return true;
}

MenuFileRead ReadMenuFile(const std::string& path, std::vector<MenuFileEntry>& entries) {
  entries.clear();
  std::string bytes;
  switch (ReadFileWhole(path, bytes, kMaxMenuFileBytes)) {
    case FileRead::kRead:
      break;
    case FileRead::kTooLarge:
      return MenuFileRead::kTooLarge;
    case FileRead::kMissing:
    case FileRead::kFailed:
      return MenuFileRead::kNotAMenu;
  }
  return ParseMenuFile(std::move(bytes), entries) ? MenuFileRead::kRead : MenuFileRead::kNotAMenu;
}

uint32_t ParseMenuColor(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  // The prefix is skipped only when a hex digit follows it. For "0x" alone the loop reads the 0
  // and stops at the x, giving 0.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2])))
    i += 2;
  uint64_t value = 0;
  // Clamping inside the loop also keeps the 64-bit value from overflowing on a long run of digits:
  // 1FFFFFFFF becomes FFFFFFFF at its ninth digit, and the mask leaves FFFFFF.
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;  // as a 32-bit reading saturates
  }
  return static_cast<uint32_t>(value) & 0x00FFFFFFu;
}

bool MenuFileNeedsRefresh(const std::string& path, std::time_t now) {
  // Opening the file tests that it can be read, which a successful stat alone would not show.
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return true;
  std::tm written{};
  std::tm today{};
  if (!gmtime_r(&info.st_mtime, &written) || !localtime_r(&now, &today)) return true;
  return written.tm_mday != today.tm_mday;
}
