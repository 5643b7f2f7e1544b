/*
 * Checks that a bounded whole-file read reports the right outcome and leaves the right number of
 * bytes.
 */
#include "platform/file_read.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(ReadFileWhole, ReadsWithinTheBoundAndNeverThrows) {
  TempDir dir;
  // The explicit length keeps the zero byte inside the text, so a read that stopped there would
  // not give 7.
  WriteFileBytes(dir.File("small"), std::string("abc\0def", 7));
  WriteFileBytes(dir.File("large"), std::string(2000, 'x'));
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  const struct {
    const char* name;
    size_t bound;
    FileRead outcome;
    size_t size;
  } cases[] = {
      {"small", 1000, FileRead::kRead, 7},     {"large", 2000, FileRead::kRead, 2000},
      {"large", 1999, FileRead::kTooLarge, 0}, {"missing", 1000, FileRead::kMissing, 0},
      {"folder", 1000, FileRead::kFailed, 0},
  };
  for (const auto& c : cases) {
    // Starts filled, so a size of 0 shows that a failed read clears the caller's string. The bound
    // is inclusive: 2000 bytes pass at 2000 and fail at 1999.
    std::string bytes = "left over";
    EXPECT_EQ(ReadFileWhole(dir.File(c.name), bytes, c.bound), c.outcome) << c.name;
    EXPECT_EQ(bytes.size(), c.size) << c.name;
  }
}

}  // namespace
