#include "channel_search.h"

#include <string_view>
#include <utility>

#include "store/data_file_name.h"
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

ChannelSearch::ChannelSearch(const SearchValues& values)
    : values_(values),
      byDay_(values.timeStart != 0 || values.timeEnd != 0),
      title_(values.strKeyword) {}

void ChannelSearch::Run(const ChannelEntries& entries, int index, std::vector<SearchRow>& found) {
  found.clear();
  if (index < 0 || index >= static_cast<int>(entries.size())) return;
  const ChannelEntry& entry = entries[static_cast<size_t>(index)];
  if (entry.bDeleted != 0) return;
  if (values_.strKeyword.empty() && !byDay_) return;

  // Read the data file alone: Load would download a channel that has none, and a search must
  // not wait for the network. Only the items found are built whole.
  if (!scan_.Open(DataFilePath(entry.strLink))) return;
  while (scan_.Next()) {
    if (!title_.Matches(scan_.Text(RssItem::kTitleSlot))) continue;
    // The date is read once, for its day and its display form.
    const std::string_view date = scan_.Text(RssItem::kPubDateSlot);
    DateTimeValue parsed;
    const bool read = ParseDateTime(date, parsed);
    if (byDay_ && !DayInRange(ParsedDay(read, parsed, days_), values_)) continue;
    SearchRow row;
    row.nChannel = index;
    row.nPos = scan_.Position();
    row.strTime = FormatItemTime(date, read, parsed);
    row.strChannel = entry.strName;
    row.item = scan_.Item();
    found.push_back(std::move(row));
  }
  if (!found.empty()) {
    placed_.clear();
    for (SearchRow& row : found)
      placed_.emplace_back(row.nPos, &row.item);
    scan_.ReadExtensions(placed_);
  }
  scan_.Close();
}
