#include "platform/page_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Which of the pages of `begin` .. `end` are resident.
std::vector<bool> Resident(const char* begin, const char* end) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin) & ~(page - 1);
  const size_t length = reinterpret_cast<uintptr_t>(end) - first;
  std::vector<unsigned char> pages((length + page - 1) / page);
  EXPECT_EQ(mincore(reinterpret_cast<void*>(first), length, pages.data()), 0);
  std::vector<bool> resident;
  for (const unsigned char p : pages)
    resident.push_back((p & 1) != 0);
  return resident;
}

TEST(ReleasePages, TheWholePagesInsideGoAndTheBytesAroundThemStay) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::string block(64 * page, 'a');
  char* data = block.data();
  // From the middle of one page to the middle of another.
  char* begin = data + page / 2;
  char* end = data + 40 * page + page / 2;
  ReleasePages(begin, end);
  const std::vector<bool> resident = Resident(data, data + block.size());
  size_t released = 0;
  for (const bool r : resident)
    released += r ? 0 : 1;
  EXPECT_GE(released, 38u);
  EXPECT_LE(released, 40u);
  // The parts of the pages the range only began or ended in are as they were, and so is the
  // rest of the block.
  EXPECT_EQ(std::string(data, begin), std::string(page / 2, 'a'));
  EXPECT_EQ(std::string(end, data + block.size()),
            std::string(block.size() - 40 * page - page / 2, 'a'));
}

TEST(ReleasePages, ARangeWithinOnePageIsLeftAlone) {
  std::string block(8192, 'b');
  ReleasePages(block.data() + 10, block.data() + 100);
  ReleasePages(block.data() + 100, block.data() + 10);
  EXPECT_EQ(block, std::string(8192, 'b'));
}

}  // namespace
