#pragma once

// The two forms of an item's publication date: the stored text and its display form.

#include <ctime>
#include <string>

// The display form "%Y/%m/%d %H:%M" (local time) of a stored date. The text is upper-cased and
// the words GMT, PST, EST and the weekday abbreviations followed by a comma are deleted; what
// is left is read with ParseDateTime, as UTC when the text held "GMT". A text that does not read
// as a date is shown in that cleaned form. Pure; any thread.
std::string FormatItemTime(const std::string& text);

// The stored date of an item the feed left undated: local time `when` written as
// "%a, %d %b %Y %H:%M:%S" with English names and no zone, e.g. "Thu, 02 Dec 2004 18:20:30".
std::string FormatParseTime(std::time_t when);
