/*
 * Runs small HTML pages, given as GB18030 bytes, through OwnPageAsUtf8 and checks which ones it
 * agrees to hand over as UTF-8. In the accepted rows, characters beyond ASCII stay in places such
 * as text, comments, titles, alt text or font names, where they do not become part of an address.
 * The refused rows put such characters, or references and escapes, where an address is read, or
 * hold an imported style sheet, a form, a script or SVG. An accepted page must also come back
 * unchanged.
 */
#include "views/own_page_utf8.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

struct Case {
  // Printed by SCOPED_TRACE, so a failing check names its row.
  const char* what;
  const char* page;  // UTF-8 here; the tests hand over its GB18030 bytes
  bool utf8;         // handed over as UTF-8
};

// Many rows differ from another in one detail. For example, "&copy=2" passes because HTML leaves a
// name without ';' as plain text when '=' follows it in an attribute, while "&copy" just before
// the closing quote is a reference and is refused.
const Case kCases[] = {
    {"ASCII only", "<html><body><a href=\"http://a.example/?q=1&amp;r=2\">x</a></body></html>",
     true},
    {"Chinese and an emoji between the tags",
     "<html><head><title>标题 😀</title></head><body><p>中文 <b>粗体</b></p></body></html>", true},
    {"the item page's declaration and style",
     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
     "<style type=\"text/css\">.f16 {font-size: 16px;color: 144CA8;}</style><p>正文</p>",
     true},
    {"Chinese in text-only attributes",
     "<img alt=\"图片\" title='说明' src=\"/a.png\"><span class=中 data-x=\"文\">x</span>", true},
    {"a '>' inside a quoted value", "<a title=\"a>b\" href=\"/x\">链接</a>", true},
    {"a '<' in the text", "<p>1 < 2 且 3 > 2</p>", true},
    {"a bare '&' run on by '='", "<a href=\"/s?a=1&copy=2\">x</a>", true},
    {"an ASCII character reference", "<a href=\"/s?q=&#65;&#x42;\">x</a>", true},
    {"Chinese in a comment or a doctype", "<!DOCTYPE 中><!-- 注释 --><p>x</p>", true},
    {"a title holding what looks like markup", "<title><a href=\"中\"></title><p>x</p>", true},
    {"an end tag's attributes", "<p>x</p title=\"中\" href=\"中\">", true},
    {"Chinese in a link's query", "<a href=\"http://a.example/s?q=中文\">x</a>", false},
    {"Chinese in an unquoted address", "<img src=http://a.example/图.png>", false},
    {"Chinese in an address after a '>' that a quoted value holds",
     "<a title=\"x>\" href=\"/s?q=中\">y</a>", false},
    {"Chinese in an address after an attribute without a value",
     "<a download href=\"/s?q=中\">y</a>", false},
    {"a numeric reference beyond ASCII", "<a href=\"/s?q=&#20013;\">x</a>", false},
    {"a hexadecimal reference beyond ASCII", "<a href=\"/s?q=&#x4e2d;\">x</a>", false},
    {"a reference to NUL (it stands for U+FFFD)", "<a href=\"/s?q=&#0;\">x</a>", false},
    {"a named reference", "<a href=\"/s?q=&eacute;\">x</a>", false},
    {"a legacy name without ';'", "<a href=\"/s?q=&copy\">x</a>", false},
    {"markup after a comment that ends at once", "<!--><a href=\"/s?q=中\">x</a>-->", false},
    {"markup after a title's end", "<title>t</title ><a href=\"/中\">x</a>", false},
    {"a title's end needs its name whole", "<title>t</titles></title><a href=\"/中\">x</a>", false},
    {"Chinese in a style element's image-set()",
     "<style>p { background: image-set(\"/图.png\" 1x) }</style>", false},
    {"a style escape", "<style>p { background: url(/\\4e2d.png) }</style>", false},
    {"a style escape in an attribute", "<p style=\"background:url(/\\4e2d.png)\">x</p>", false},
    {"a Chinese font's name in a style",
     "<p style=\"font-family: 宋体\">x</p>"
     "<style>p { font-family: \"微软雅黑\" }</style>",
     true},
    {"Chinese in a style attribute's url()", "<p style=\"background: URL(/图.png)\">x</p>", false},
    {"Chinese beside a url() in a style",
     "<style>p { font-family: 宋体; background: url(/a.png) }"
     "</style>",
     false},
    {"an imported style sheet", "<style>@import url(/a.css);</style>", false},
    {"a style element's end needs its name whole",
     "<style>p{}</styles><p>x</p>x{background:url(/中.png)}</style>", false},
    {"a linked style sheet", "<link rel=stylesheet href=/a.css><p>x</p>", false},
    {"a form", "<form action=/s><input name=q></form>", false},
    {"a form in capitals", "<FORM ACTION=/s></FORM>", false},
    {"a script", "<script>var s = '<a title=\"';</script><a href=\"/中\">x</a>", false},
    {"SVG", "<svg><a href=\"/x\"><text>中</text></a></svg>", false},
};

TEST(OwnPageUtf8, HandsOverOnlyWhatReadsAlikeInEitherCodePage) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop, so a row cannot pass on text left by the row before it.
    std::string utf8;
    EXPECT_EQ(OwnPageAsUtf8(Utf8ToAnsi(c.page, true), utf8), c.utf8);
    // For a refused page only the return value counts; what the call leaves in the output is not
    // checked.
    if (c.utf8) {
      EXPECT_EQ(utf8, c.page);
    }
  }
}

TEST(OwnPageUtf8, KeepsBytesThatAreNoGb18030) {
  // A lone lead byte: the engine shows its own replacement for it, as before.
  std::string utf8;
  // In GB18030, 0x81 must be followed by a second byte from its own ranges, and '<' (0x3C) is in
  // none of them. The hex escape ends at '<' because that is not a hex digit.
  EXPECT_FALSE(OwnPageAsUtf8(std::string("<p>\x81</p>"), utf8));
}

}  // namespace
