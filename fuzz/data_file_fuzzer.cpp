// The channel data-file reader: any bytes as a data file (a truncated or foreign file, a file
// another program wrote).

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "store/rss_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CRssDoc doc;
  doc.ReadDataFile(InputFile(InputText(data, size)));
  doc.GetUnreadCount();
  return 0;
}
