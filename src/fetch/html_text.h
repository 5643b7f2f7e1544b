#pragma once

// Text and HTML: the text of an HTML fragment, for the places that show text where a feed gave
// markup (an Atom title of type "html", the title made for an item that has only a
// description), and text made safe to put into HTML.

#include <cstddef>
#include <string>
#include <string_view>

// Tags and comments removed (a tag that breaks a line or block counts as a blank, an inline
// one as nothing), character and entity references
// decoded once (an unknown one stays as written), runs of blanks condensed to one and the ends
// trimmed. Code-page text in and out.
std::string HtmlToText(std::string_view html);

// The text with &, <, >, " and ' written as references (XML's escaper, control characters
// left out): text put into HTML, as content or as a quoted attribute value, is then shown as
// it is and never read as markup.
std::string EscapeHtml(std::string_view text);

// The first `maxChars` characters of `text`, followed by "…" when there were more.
std::string FirstChars(std::string_view text, size_t maxChars);
