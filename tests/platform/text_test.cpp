/*
 * Checks text helpers that work on GB18030 bytes, where the second byte of a character may equal
 * an ASCII letter, slash or backslash. The constants below supply such characters, and the tests
 * mix them with real ASCII to show that searching, trimming, case changes and removal go by whole
 * characters. Other cases cover formatting, comparison without case, bidi controls and control
 * bytes. Expected values are byte strings, so a character cut in half shows up as a mismatch.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

// Double-byte GBK characters whose trail byte is an ASCII letter or mark.
const std::string kTrailA = "\x81\x61";         // trail 'a'
const std::string kTrailL = "\x81\x6C";         // trail 'l'
const std::string kTrailSlash = "\x81\x5C";     // trail '\'
const std::string kZhong = "\xD6\xD0";          // 中
const std::string kEmoji = "\x94\x39\xFC\x36";  // U+1F600 in GB18030

// A broken or cut-off sequence counts as 1 byte, so a loop that steps by the result still moves
// forward.
TEST(CharLengthAt, StepsOverWholeCharacters) {
  struct Case {
    std::string text;
    size_t pos;
    size_t expected;
  } cases[] = {
      {"a", 0, 1},
      {kZhong, 0, 2},
      {kTrailA, 0, 2},
      {kEmoji, 0, 4},
      {"\x81", 0, 1},          // lead byte cut off by the end
      {"\x81\x30\x81", 0, 1},  // four-byte sequence cut off
      {"\x81\x7F", 0, 1},      // 0x7F is no trail byte
      {"\x80", 0, 1},
      {"a" + kZhong, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharLengthAt(c.text, c.pos), c.expected) << "at " << c.pos;
  }
}

TEST(AsciiCase, ChangesOnlySingleByteLetters) {
  // Raising the trail byte 0x61 to 0x41 would turn the character into a different one.
  EXPECT_EQ(AsciiToUpper("thu, 02 dec" + kTrailA), "THU, 02 DEC" + kTrailA);
  EXPECT_EQ(AsciiToLower("HTTP://X" + kTrailA + "A"), "http://x" + kTrailA + "a");
  EXPECT_EQ(AsciiToUpper(kZhong + "abc"), kZhong + "ABC");
}

TEST(Trim, RemovesSetCharactersButNeverTrailBytes) {
  EXPECT_EQ(Trim("  \t a b \r\n"), "a b");
  EXPECT_EQ(TrimRight("feed.xml", ".xml"), "feed");
  // The second argument is a set of characters, not a suffix: trimming goes on through both
  // endings and stops at 's'.
  EXPECT_EQ(TrimRight("rss.xml.xml", ".xml"), "rss");
  EXPECT_EQ(TrimRight("name" + kTrailL, ".xml"), "name" + kTrailL);
  // ".x" is trimmed, then the trail byte 'l' stops it, although 'l' is in the set.
  EXPECT_EQ(TrimRight("name" + kTrailL + ".x", ".xml"), "name" + kTrailL);
  // The 'h' of "host" is in the set too and goes with the prefix; 'o' is the first character that
  // stays.
  EXPECT_EQ(TrimLeft("http://host", "htp:/"), "ost");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim(" \t "), "");
}

TEST(FindText, MatchesOnlyOnCharacterBoundaries) {
  // The bytes are 81 61 61. The match at 1 is a trail byte, so the answer is 2.
  EXPECT_EQ(FindText(kTrailA + "a", "a"), 2u);
  EXPECT_EQ(FindText(kTrailA, "a"), std::string::npos);
  EXPECT_EQ(FindText("abcabc", "bc", 2), 4u);
  EXPECT_EQ(FindText("abc", ""), 0u);
  EXPECT_EQ(ReverseFindChar("a/b" + kTrailSlash, '\\'), std::string::npos);
  EXPECT_EQ(ReverseFindChar("a/b/c", '/'), 3u);
}

TEST(ReplaceAll, ReplacesWholeOccurrencesAndCounts) {
  struct Case {
    std::string text, from, to, expected;
    int count;
  } cases[] = {
      {"GMT 10 GMT", "GMT", "", " 10 ", 2}, {"aaa", "aa", "b", "ba", 1},
      {"\x81GMT", "GMT", "", "\x81GMT", 0},  // 'G' is the trail byte of 0x81 0x47
      {"none", "x", "y", "none", 0},        {"a.b", ".", "::", "a::b", 1},
  };
  // Not const, because ReplaceAll changes the text in place. In "aaa" the search resumes after the
  // replaced "aa", so one 'a' is left and the count is 1.
  for (Case& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.count) << c.expected;
    EXPECT_EQ(c.text, c.expected);
  }
}

TEST(RemoveChars, KeepsMultibyteCharacters) {
  // The backslash after 'b' is a character of its own and goes; the same byte ending the last
  // character stays.
  EXPECT_EQ(RemoveChars("a/b\\c:d" + kTrailSlash, "/\\:"), "abcd" + kTrailSlash);
}

TEST(WithoutBidiControls, RemovesTheNineControlsAndNothingElse) {
  struct Case {
    const char* utf8;
    const char* shown;
  } cases[] = {
      {"live\u202Egpj.exe", "livegpj.exe"},
      {"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069", ""},
      {"a\u2069b\u2066c", "abc"},
      // Neighbours of the controls and characters of the same lead bytes stay.
      {"\u2029\u202F\u2065\u206A \u2030 中文 emoji \U0001F600",
       "\u2029\u202F\u2065\u206A \u2030 中文 emoji \U0001F600"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The function works on GB18030 text, so each case is converted on the way in and back again.
    // The nine controls are U+202A to U+202E and U+2066 to U+2069.
    EXPECT_EQ(AnsiToUtf8(WithoutBidiControls(Utf8ToAnsi(c.utf8, true))), c.shown) << c.utf8;
  }
}

TEST(Format, FormatsLikePrintf) {
  EXPECT_EQ(Format("%s(%d/%d)", "新闻", 3, 25), "新闻(3/25)");
  // Long enough to show a result cut off at a small fixed buffer.
  EXPECT_EQ(Format("%s", std::string(5000, 'x').c_str()).size(), 5000u);
  EXPECT_EQ(Format("plain"), "plain");
}

TEST(NoCaseComparison, ComparesAsciiLettersWithoutCase) {
  EXPECT_TRUE(EqualsNoCase("UTF-8", "utf-8"));
  EXPECT_FALSE(EqualsNoCase("UTF8", "utf-8"));
  EXPECT_TRUE(StartsWithNoCase("<FONT color=red>", "<font"));
  EXPECT_TRUE(EndsWithNoCase("x</Font>", "</font>"));
  // A text shorter than the suffix must give false, not a read before its start.
  EXPECT_FALSE(EndsWithNoCase("t>", "</font>"));
}

}  // namespace

TEST(HasControlChars, FindsLineBreaksTabsAndTheOtherControlBytes) {
  // 0x7F counts as a control byte along with those below 0x20, while the high bytes of Chinese
  // text do not.
  const struct {
    std::string text;
    bool control;
  } cases[] = {
      {"plain", false},     {Utf8ToAnsi("新闻 与 评论", true), false},
      {"two\nlines", true}, {"a\ttab", true},
      {"carriage\r", true}, {"bell\a", true},
      {"delete\x7F", true}, {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasControlChars(c.text), c.control) << c.text;
}
