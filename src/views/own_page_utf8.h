#pragma once

// A page of ours in the code page (GB18030 bytes, declared gb2312) handed to the web engine as
// UTF-8 text instead, where the engine then does exactly what it does with the GB18030 bytes.
// UTF-8 the engine decodes by itself; for any other code page its renderer first opens every
// converter the system's ICU holds, once, and keeps about 4 MB of them mapped.
//
// The code page reaches further than the characters shown: the engine writes a link's query
// (and a form's fields) in the page's code page, and reads a style sheet that names no code
// page in it. So a page qualifies only when no character beyond ASCII can end up in an
// address or a style sheet: every attribute value but the text-only ones (alt, title, class and
// the like) is ASCII, character references included; a style (attribute or element) is ASCII or
// names no address at all (a font's name is free), escapes and imports nothing; and there is no
// form, linked style sheet or script, nor anything else whose parsing is not followed here (the
// elements whose text is raw, SVG and MathML). Text between the tags may hold anything.

#include <string>
#include <string_view>

// True, with `utf8` the page's text, when `page` is valid GB18030 and qualifies as above.
bool OwnPageAsUtf8(std::string_view page, std::string& utf8);

// The markup half of the rule alone, on text whose bytes below 0x80 are ASCII (UTF-8).
bool AddressesReadAlikeInAnyCodePage(std::string_view page);
