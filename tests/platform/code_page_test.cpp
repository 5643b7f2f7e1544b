/*
 * Checks conversion between UTF-8, GB18030 and UTF-16LE, above all what becomes of bytes that do
 * not decode. The Ansi functions put '?' for them, while Utf8ToCodePage and ReplaceInvalidUtf8 put
 * U+FFFD in the encoding they write. DecodeToUtf8 can do the same or keep such bytes so that they
 * survive a round trip. Where the two encoders overlap, the output of Utf8ToAnsi is the yardstick
 * for Utf8ToCodePage.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8ToAnsi, ConvertsOnlyWhenAskedTo) {
  EXPECT_EQ(Utf8ToAnsi("中文", true), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(Utf8ToAnsi("中文", false), "中文");
  EXPECT_EQ(Utf8ToAnsi("plain ascii", true), "plain ascii");
  EXPECT_EQ(Utf8ToAnsi("", true), "");
}

TEST(Utf8ToAnsi, KeepsCharactersOutsideGbk) {
  // GB18030 has a code for every character: nothing becomes '?'.
  EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80", true), "\x94\x39\xFC\x36");  // U+1F600
  EXPECT_EQ(Utf8ToAnsi("镕喆", true), "\xE9\x46\x86\xB4");
}

TEST(Utf8ToAnsi, ReplacesInvalidBytesAndGoesOn) {
  // The literal is split because a hex escape takes in every hex digit after it: "\xFFb" would be
  // read as one escape.
  EXPECT_EQ(Utf8ToAnsi("a\xFF"
                       "b",
                       true),
            "a?b");
  EXPECT_EQ(Utf8ToAnsi("ab\xE4\xB8", true), "ab?");  // cut off: one mark for the tail
  // 0xC0 can start no valid sequence and 0xAF cannot stand alone, so each byte gets its own mark.
  EXPECT_EQ(Utf8ToAnsi("\xC0\xAF"
                       "x",
                       true),
            "??x");  // overlong form
}

TEST(AnsiToUtf8, RoundTripsEveryGbkCharacter) {
  // Every valid double-byte GBK code comes back byte for byte.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8;
      if (!TryAnsiToUtf8(gbk, utf8)) continue;  // unassigned in GB18030's two-byte range
      ASSERT_EQ(Utf8ToAnsi(utf8, true), gbk) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_EQ(AnsiToUtf8("\xD6\xD0\xCE\xC4"), "中文");
}

TEST(AnsiToUtf8, ReplacesInvalidBytes) {
  EXPECT_EQ(AnsiToUtf8("a\xFF"
                       "b"),
            "a?b");
  EXPECT_EQ(AnsiToUtf8("\xD6"), "?");
}

TEST(TryAnsiToUtf8, FailsOnInvalidText) {
  std::string out;
  EXPECT_TRUE(TryAnsiToUtf8("\xD6\xD0", out));
  EXPECT_EQ(out, "中");
  // One bad byte fails the whole text, even after a good character.
  EXPECT_FALSE(TryAnsiToUtf8("\xD6\xD0\xFF", out));
  EXPECT_FALSE(TryAnsiToUtf8("ok\xD6", out));
}

TEST(Utf16LeToAnsi, ConvertsAndReplacesLoneSurrogates) {
  const char zhongWen[] = "\x2D\x4E\x87\x65";  // 中文
  // The length counts 16-bit units, not bytes: these four bytes are 2 units.
  EXPECT_EQ(Utf16LeToAnsi(zhongWen, 2), "\xD6\xD0\xCE\xC4");
  const char lone[] = "\x41\x00\x00\xD8\x42\x00";  // A, unpaired high surrogate, B
  EXPECT_EQ(Utf16LeToAnsi(lone, 3), "A?B");
}

}  // namespace

namespace {

// Takes code points from 0x80 up; ASCII would come out as an overlong pair. The last six bits are
// added after the branches, as all lengths share them. U+4E2D gives E4, B8, then AD.
std::string EncodeUtf8(uint32_t cp) {
  std::string s;
  if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  s += static_cast<char>(0x80 | (cp & 0x3F));
  return s;
}

TEST(Utf8ToCodePage, GivesIconvsBytesForEveryCharacter) {
  // Tests each code point below 0x10000 and every 97th above, which keeps the run short.
  for (uint32_t cp = 0x80; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 97) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = "a" + EncodeUtf8(cp);
    const std::string expected = Utf8ToAnsi(utf8, true);
    // No multi-byte GB18030 character contains the byte 0x3F, so a '?' here can only be a
    // replacement mark.
    if (expected.find('?') != std::string::npos) continue;  // one of the few iconv lacks
    ASSERT_EQ(Utf8ToCodePage(utf8), expected) << std::hex << cp;
  }
}

TEST(Utf8ToCodePage, ReplacesWhatIsNotUtf8) {
  const std::string replacement = "\x84\x31\xA4\x37";  // U+FFFD
  EXPECT_EQ(Utf8ToCodePage("a\xFF"
                           "b"),
            "a" + replacement + "b");
  EXPECT_EQ(Utf8ToCodePage("ab\xE4\xB8"), "ab" + replacement);
}

TEST(DecodeToUtf8, KeptBytesComeBackUnchanged) {
  // One good character, two undecodable bytes, a plain '!' and a lead byte cut off by the end.
  // Replacing therefore gives three U+FFFD.
  const std::string gbk = "\xD6\xD0\xFF\x80!\xD6";
  std::string utf8;
  DecodeToUtf8(gbk, "GB18030", UndecodableBytes::kKeep, utf8);
  EXPECT_TRUE(utf8.find('\xFF') == std::string::npos);
  EXPECT_EQ(Utf8ToCodePage(utf8), gbk);

  std::string replaced;
  DecodeToUtf8(gbk, "GB18030", UndecodableBytes::kReplace, replaced);
  EXPECT_EQ(replaced, "中\xEF\xBF\xBD\xEF\xBF\xBD!\xEF\xBF\xBD");
}

TEST(ValidUtf8, RejectsOverlongSurrogatesAndBeyondTheLastCharacter) {
  EXPECT_TRUE(IsValidUtf8("plain 中文 \xF0\x9F\x98\x80"));
  // In order: '/' overlong in two and in three bytes, the surrogate U+D800, U+110000, a cut-off
  // sequence, a lone continuation byte, and a byte UTF-8 never uses.
  for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xE4\xB8", "\x80", "\xFF"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  }
  std::string text = "a\xFF\xE4\xB8\xAD";
  ReplaceInvalidUtf8(text);
  EXPECT_EQ(text, "a\xEF\xBF\xBD\xE4\xB8\xAD");
}

}  // namespace
