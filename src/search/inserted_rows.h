#pragma once

// The result rows in the order an unsorted list shows them: each row goes in, when it is found,
// at the index of its item's position, or at the end when there are fewer rows. The rows are
// kept as they come and put in their places once, at the end, so that a search of many
// channels does not move every row found so far at each channel.

#include <cstdint>
#include <vector>

#include "search/search_engine.h"

class InsertedRows {
 public:
  InsertedRows() = default;
  // Starts from rows already in their places.
  explicit InsertedRows(std::vector<SearchRow> rows);

  void Add(SearchRow row);
  // The rows in their places; nothing is left.
  std::vector<SearchRow> Take();

 private:
  std::vector<SearchRow> rows_;  // as they came
  std::vector<uint32_t> at_;     // the index each went in at
};
