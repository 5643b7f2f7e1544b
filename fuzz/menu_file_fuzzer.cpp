// The recommended-menu reader: any bytes as menu.xml (as a refresh would download them). Each
// entry it gives is an item, a submenu with its children, or a block, and nothing is nested
// deeper than the document the reader accepted.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fetch/menu_file.h"
#include "fuzz_input.h"

namespace {

void Check(const std::vector<MenuFileEntry>& entries, int depth) {
  if (depth > 2000) std::abort();
  for (const MenuFileEntry& entry : entries) {
    if (entry.kind != MenuFileEntry::kSubmenu && !entry.children.empty()) std::abort();
    Check(entry.children, depth + 1);
    ParseMenuColor(entry.strColor);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<MenuFileEntry> entries;
  if (ParseMenuFile(InputText(data, size), entries)) Check(entries, 0);
  return 0;
}
