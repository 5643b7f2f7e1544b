#include "search_engine.h"

#include <utility>

#include "platform/text.h"
#include "search/inserted_rows.h"
#include "search/search_texts.h"
#include "search/title_matcher.h"
#include "store/data_file_name.h"
#include "store/data_file_scan.h"
#include "store/date_time.h"
#include "store/item_time.h"

namespace {

// Both bounds are inclusive: the range runs from the start of the start day to the end of the
// end day.
bool DayInRange(std::time_t day, const SearchValues& values) {
  if (values.timeEnd != 0 && day > values.timeEnd) return false;
  if (values.timeStart != 0 && day < values.timeStart) return false;
  return true;
}

}  // namespace

SearchRefusal PrepareSearch(const SearchInput& input, SearchValues& values) {
  std::string keyword = Trim(input.strKeyword);
  if (keyword.empty() && input.timeStart == 0 && input.timeEnd == 0) {
    return SearchRefusal::kNoKeyword;
  }
  if (input.nScope == 0 && !input.bChannelChosen) return SearchRefusal::kNoChannel;
  values.strKeyword = AsciiToLower(keyword);
  values.nScope = input.nScope;
  values.timeStart = input.timeStart;
  values.timeEnd = input.timeEnd;
  if (values.timeStart != 0 && values.timeEnd != 0 && values.timeEnd < values.timeStart) {
    std::swap(values.timeStart, values.timeEnd);
  }
  return SearchRefusal::kNone;
}

std::string RefusalText(SearchRefusal refusal) {
  switch (refusal) {
    case SearchRefusal::kNoKeyword:
      return search_texts::NoKeyword();
    case SearchRefusal::kNoChannel:
      return search_texts::NoChannel();
    case SearchRefusal::kNone:
      break;
  }
  return std::string();
}

namespace {

// What one search keeps from one channel to the next.
struct SearchPass {
  explicit SearchPass(const SearchValues& values) : title(values.strKeyword) {}
  TitleMatcher title;
  DataFileScan scan;
  DayValueCache days;
  std::vector<SearchRow> found;  // one channel's, kept for its room
};

int SearchChannelIn(SearchPass& pass, const ChannelEntries& entries, int index,
                    const SearchValues& values, InsertedRows& rows) {
  if (index < 0 || index >= static_cast<int>(entries.size())) return 0;
  const ChannelEntry& entry = entries[static_cast<size_t>(index)];
  if (entry.bDeleted != 0) return 0;
  const bool byDay = values.timeStart != 0 || values.timeEnd != 0;
  if (values.strKeyword.empty() && !byDay) return 0;

  // Read the data file alone: Load would download a channel that has none, and a search must
  // not wait for the network. An unreadable file gives the items read before the fault. Only
  // the items found are built whole.
  DataFileScan& scan = pass.scan;
  if (!scan.Open(DataFilePath(entry.strLink))) return 0;
  std::vector<SearchRow>& found = pass.found;
  found.clear();
  while (scan.Next()) {
    if (!pass.title.Matches(scan.Text(RssItem::kTitleSlot))) continue;
    // The date is read once, for its day and its display form.
    const std::string_view date = scan.Text(RssItem::kPubDateSlot);
    DateTimeValue parsed;
    const bool read = ParseDateTime(date, parsed);
    if (byDay && !DayInRange(ParsedDay(read, parsed, pass.days), values)) continue;
    SearchRow row;
    row.nChannel = index;
    row.nPos = scan.Position();
    row.strTime = FormatItemTime(date, read, parsed);
    row.strChannel = entry.strName;
    row.item = scan.Item();
    found.push_back(std::move(row));
  }
  if (!found.empty()) {
    std::vector<DataFileScan::PlacedItem> items;
    items.reserve(found.size());
    for (SearchRow& row : found)
      items.emplace_back(row.nPos, &row.item);
    scan.ReadExtensions(items);
  }
  scan.Close();
  for (SearchRow& row : found)
    rows.Add(std::move(row));
  return static_cast<int>(found.size());
}

}  // namespace

int SearchChannel(const ChannelEntries& entries, int index, const SearchValues& values,
                  std::vector<SearchRow>& rows) {
  SearchPass pass(values);
  InsertedRows placed(std::move(rows));
  const int count = SearchChannelIn(pass, entries, index, values, placed);
  rows = placed.Take();
  return count;
}

SearchResult RunSearch(const ChannelEntries& entries, const SearchValues& values,
                       const std::vector<int>& chosen) {
  SearchResult result;
  SearchPass pass(values);
  InsertedRows rows;
  if (values.nScope == 1) {
    int total = 0;
    for (int index = 0; index < static_cast<int>(entries.size()); ++index) {
      total += SearchChannelIn(pass, entries, index, values, rows);
      if (total > kSearchRowLimit) {
        result.strWarning = search_texts::TooManyResults();
        break;
      }
    }
  } else {
    for (int index : chosen)
      SearchChannelIn(pass, entries, index, values, rows);
  }
  result.rows = rows.Take();
  return result;
}
