#pragma once

// The forms of an item's publication date: the stored text, its display form and the moment it
// sorts by.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "store/date_time.h"
#include "store/rss_item.h"

// The display form "%Y/%m/%d %H:%M" (local time) of a stored date read with ParseDateTime (its
// zone, when it names one, converted to local time). A text that does not read as a date is
// shown as the feed wrote it. Pure; any thread.
std::string FormatItemTime(const std::string& text);
// The same for a text already given to ParseDateTime: `read` is its answer, `value` its date.
std::string FormatItemTime(std::string_view text, bool read, const DateTimeValue& value);

// The moment an item is sorted and kept by, in seconds since 1970 UTC: its publication date, or
// when that does not read as a date, the time it was first fetched. An undated item's stored
// date is the time it was first fetched, so it counts as fetched then.
int64_t ItemTime(const RssItem& item);

// The stored date of an item the feed left undated: local time `when` written as
// "%a, %d %b %Y %H:%M:%S" with English names and no zone, e.g. "Thu, 02 Dec 2004 18:20:30".
std::string FormatParseTime(std::time_t when);
