#pragma once

// menu.xml, the recommended-channels menu file (the same format on the maker's server):
//
//   <?xml version="1.0" encoding="gbk"?>
//   <menu>                                   the first top-level element of that name; required
//     <item name="新华网" url="http://..." color="0000ff" />   a command entry
//     <submenu name="科技">                   an entry opening a popup of its own children
//       <item name="..." url="..." />
//       <block />                             a separator
//     </submenu>
//   </menu>
//
// Element names match exactly; other elements are skipped with their children. `name` is the
// entry's text, `url` the address it opens (an entry without one does nothing), `color` a
// hexadecimal Windows colour 0x00BBGGRR used only by the coloured copy. The file is read as a
// feed is: decoded to UTF-8 for the XML library, so character references work, and every text
// converted back to the code page, so a code-page file comes back byte for byte.
//
// Nothing here touches Qt: the refresh thread checks a downloaded file with it.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct MenuFileEntry {
  enum Kind { kItem, kSubmenu, kBlock };
  Kind kind = kItem;
  std::string strName;                  // code page
  std::string strUrl;                   // code page; empty: the entry takes no command number
  std::string strColor;                 // as written; empty: an ordinary entry in both copies
  std::vector<MenuFileEntry> children;  // of a submenu
};

// The entries of the file's <menu>, in document order. False (and `entries` empty) when the text
// is not XML, is nested too deep, or has no top-level <menu>.
bool ParseMenuFile(std::string bytes, std::vector<MenuFileEntry>& entries);

// The longest menu file read or taken from the server: far more than any menu needs, and a
// file beyond it (100 MB left in the state folder) would hold up the reader for minutes.
inline constexpr size_t kMaxMenuFileBytes = 1024 * 1024;

enum class MenuFileRead {
  kRead,      // `entries` hold the menu
  kNotAMenu,  // missing, unreadable, or not a menu file
  kTooLarge,  // longer than kMaxMenuFileBytes: not read at all
};

// ParseMenuFile on the file's bytes, read only when the file is at most kMaxMenuFileBytes long.
MenuFileRead ReadMenuFile(const std::string& path, std::vector<MenuFileEntry>& entries);

// A colour text read as a hexadecimal number, "0x" allowed: a Windows colour 0x00BBGGRR (blue in
// the high byte, red in the low one). No digits give 0 (black); the top byte is dropped.
uint32_t ParseMenuColor(std::string_view text);

// False only when the file can be read and its last change, taken in UTC, fell on the same day
// of the month as `now` in local time; only the day of the month is compared.
bool MenuFileNeedsRefresh(const std::string& path, std::time_t now);
