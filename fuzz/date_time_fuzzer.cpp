// The date parser and the display form of a stored date: any text a feed's date element may
// hold. A date it accepts must be a real calendar date and time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "store/date_time.h"
#include "store/item_time.h"

namespace {

bool InRange(const DateTimeValue& v) {
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return v.month >= 1 && v.month <= 12 && v.day >= 1 && v.day <= kDays[v.month - 1] &&
         v.hour >= 0 && v.hour <= 23 && v.minute >= 0 && v.minute <= 59 && v.second >= 0 &&
         v.second <= 60;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "Asia/Shanghai", 0);  // a fixed zone unless the caller chose one
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = InputText(data, size);
  for (const bool utcWithoutZone : {false, true}) {
    DateTimeValue value;
    if (ParseDateTime(text, value, utcWithoutZone)) {
      if (!InRange(value)) std::abort();
      FormatDisplayTime(value);
    }
  }
  FormatItemTime(text);
  return 0;
}
