// What parsing a large RSS 2.0 feed holds at once: its text and the items kept so far, never a
// tree of the whole feed (TinyXML's costs about three times the text); and what downloading one
// holds. The program counts every block operator new hands out, so it is a test binary of its
// own.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "fetch/download.h"
#include "store/rss_doc.h"
#include "support/http_test_server.h"

namespace {

std::atomic<long long> g_held{0};
std::atomic<long long> g_peak{0};
// What the blocks this thread takes and gives while it counts come to: the test server's own
// thread, which holds its copy of a body, is left out.
thread_local bool t_counting = false;
thread_local long long t_held = 0;
thread_local long long t_peak = 0;

void* Take(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  const auto usable = static_cast<long long>(malloc_usable_size(p));
  const long long held = g_held += usable;
  long long peak = g_peak.load();
  while (held > peak && !g_peak.compare_exchange_weak(peak, held)) {
  }
  if (t_counting) t_peak = std::max(t_peak, t_held += usable);
  return p;
}

void Give(void* p) {
  if (!p) return;
  const auto usable = static_cast<long long>(malloc_usable_size(p));
  g_held -= usable;
  if (t_counting) t_held -= usable;
  std::free(p);
}

}  // namespace

void* operator new(size_t size) { return Take(size); }
void* operator new[](size_t size) { return Take(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Take(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& t) noexcept {
  return operator new(size, t);
}
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }

namespace {

// A feed of `count` items of about 2 KB each, one in seven undated.
std::string LargeFeed(int count) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>大</title>"
      "<link>http://example.com/</link>";
  const std::string body(1500, 'x');
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "<item><title>第" + n + "条</title><link>http://example.com/" + n + "</link><guid>g" +
            n + "</guid><category>一</category><category>二</category>" +
            (i % 7 == 0 ? std::string()
                        : "<pubDate>Sun, " + std::to_string(1 + (i * 37) % 28) +
                              " Jun 2025 10:00:00 GMT</pubDate>") +
            "<description>&lt;p&gt;" + body + "&lt;/p&gt;</description></item>\n";
  }
  return text + "</channel></rss>";
}

// The most held at once while `text` is parsed, above what was held before (the text itself,
// with room for the parser's padding as a download leaves it, or none as a file read gives it).
long long PeakOfParse(const std::string& text, int limit, int& items, bool room = true) {
  std::string taken;
  if (room) taken.reserve(text.size() + 64);
  taken = text;
  if (!room) taken.shrink_to_fit();
  CRssDoc doc;
  doc.SetMaxItems(limit);
  const long long before = g_held.load();
  g_peak = before;
  EXPECT_EQ(doc.Parse(std::move(taken)), "");
  items = doc.GetItemCount();
  return g_peak.load() - before;
}

TEST(ParseMemory, ALargeFeedIsNeverHeldAsOneTree) {
  const std::string text = LargeFeed(4000);  // about 7 MB
  const auto size = static_cast<long long>(text.size());
  int items = 0;
  // Past the limit the items kept are trimmed as they come: little more than one item's tree.
  EXPECT_LT(PeakOfParse(text, 100, items), size / 2);
  EXPECT_EQ(items, 100);
  // A text without room is copied once to take the padding, not grown to twice its size.
  EXPECT_LT(PeakOfParse(text, 100, items, false), size + size / 2);
  // Every item kept: the items, and one item's tree.
  EXPECT_LT(PeakOfParse(text, INT_MAX, items), 2 * size);
  EXPECT_EQ(items, 4000);
  // The same feed read as one tree (a node the item search does not take follows it) costs more
  // than either: the measure sees a tree.
  EXPECT_GT(PeakOfParse(text + "< whole >", 100, items), 2 * size);
  EXPECT_EQ(items, 100);
}

// A body of announced length is held once while it arrives: growing its buffer by doubling
// copied a large body whole, with both copies held at once.
TEST(DownloadMemory, ABodyOfAnnouncedLengthIsHeldOnce) {
  HttpTestServer server;
  HttpTestServer::Response response;
  response.body = LargeFeed(4000);  // about 7 MB, past any doubling's step
  const auto size = static_cast<long long>(response.body.size());
  server.Serve("/big.xml", response);
  std::string out;
  t_held = t_peak = 0;
  t_counting = true;
  const int ok = DownloadUrl(server.Url("/big.xml"), out, nullptr);
  t_counting = false;
  ASSERT_NE(ok, 0);
  EXPECT_EQ(out, response.body);
  EXPECT_LT(t_peak, size + size / 8);
}

}  // namespace
