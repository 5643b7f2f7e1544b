#include "search_engine.h"

#include <algorithm>
#include <utility>

#include "platform/text.h"
#include "search/search_texts.h"
#include "store/data_file_name.h"
#include "store/item_time.h"
#include "store/rss_doc.h"

namespace {

// Rows found in one channel, merged into the rows so far as if each had been inserted in turn
// at min(its position, the row count then): the k-th new row ends at that index, since every
// later insertion lands after it, and the old rows fill the other places in their order.
void InsertChannelRows(std::vector<SearchRow>& rows, std::vector<SearchRow>& found) {
  if (found.empty()) return;
  std::vector<SearchRow> merged;
  merged.reserve(rows.size() + found.size());
  const size_t oldCount = rows.size();
  size_t old = 0;
  size_t k = 0;
  while (old < oldCount || k < found.size()) {
    const size_t place = merged.size();
    const bool takeNew =
        k < found.size() &&
        (old == oldCount || place == std::min(static_cast<size_t>(found[k].nPos), oldCount + k));
    merged.push_back(std::move(takeNew ? found[k++] : rows[old++]));
  }
  rows = std::move(merged);
}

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

int SearchChannel(const ChannelEntries& entries, int index, const SearchValues& values,
                  std::vector<SearchRow>& rows) {
  if (index < 0 || index >= static_cast<int>(entries.size())) return 0;
  const ChannelEntry& entry = entries[static_cast<size_t>(index)];
  if (entry.bDeleted != 0) return 0;
  const bool byDay = values.timeStart != 0 || values.timeEnd != 0;
  if (values.strKeyword.empty() && !byDay) return 0;

  // Read the data file alone: Load would download a channel that has none, and a search must
  // not wait for the network. An unreadable file gives the items read before the fault.
  CRssDoc doc;
  doc.m_strUrl = entry.strLink;
  doc.m_nMaxItems = entry.nMaxNewsNum;
  doc.ReadDataFile(DataFilePath(entry.strLink));

  std::vector<SearchRow> found;
  DayValueCache days;
  for (int pos = 0; pos < doc.GetItemCount(); ++pos) {
    RssItem& item = doc.GetItem(pos);
    if (!values.strKeyword.empty() &&
        FindText(AsciiToLower(item.m_strTitle), values.strKeyword) == std::string::npos)
      continue;
    std::string display = FormatItemTime(item.m_strPubDate);
    if (byDay && !DayInRange(DisplayDay(display, days), values)) continue;
    SearchRow row;
    row.nChannel = index;
    row.nPos = pos;
    row.strTime = std::move(display);
    row.strChannel = entry.strName;
    row.item = std::move(item);  // the document is thrown away
    found.push_back(std::move(row));
  }
  const int count = static_cast<int>(found.size());
  InsertChannelRows(rows, found);
  return count;
}

SearchResult RunSearch(const ChannelEntries& entries, const SearchValues& values,
                       const std::vector<int>& chosen) {
  SearchResult result;
  if (values.nScope == 1) {
    int total = 0;
    for (int index = 0; index < static_cast<int>(entries.size()); ++index) {
      total += SearchChannel(entries, index, values, result.rows);
      if (total > kSearchRowLimit) {
        result.strWarning = search_texts::TooManyResults();
        break;
      }
    }
    return result;
  }
  for (int index : chosen)
    SearchChannel(entries, index, values, result.rows);
  return result;
}
