#include "inserted_rows.h"

#include <algorithm>
#include <utility>

namespace {

// Free places in 0 .. n-1, as a Fenwick tree of counts, every place free at first.
class FreePlaces {
 public:
  explicit FreePlaces(size_t n) : tree_(n + 1, 1) {
    tree_[0] = 0;
    for (size_t i = 1; i <= n; ++i) {
      const size_t up = i + (i & (~i + 1));
      if (up <= n) tree_[up] += tree_[i];
    }
    top_ = 1;
    while (top_ * 2 <= n)
      top_ *= 2;
  }

  // Takes the k-th free place (0 for the first) and returns it.
  size_t Take(uint32_t k) {
    size_t pos = 0;
    uint32_t left = k + 1;
    for (size_t step = top_; step > 0; step /= 2) {
      if (pos + step < tree_.size() && tree_[pos + step] < left) {
        pos += step;
        left -= tree_[pos];
      }
    }
    for (size_t i = pos + 1; i < tree_.size(); i += i & (~i + 1))
      --tree_[i];
    return pos;
  }

 private:
  std::vector<uint32_t> tree_;
  size_t top_ = 1;
};

}  // namespace

InsertedRows::InsertedRows(std::vector<SearchRow> rows) : rows_(std::move(rows)) {
  at_.reserve(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i)
    at_.push_back(static_cast<uint32_t>(i));
}

void InsertedRows::Add(SearchRow row) {
  at_.push_back(
      static_cast<uint32_t>(std::min(static_cast<size_t>(std::max(row.nPos, 0)), rows_.size())));
  rows_.push_back(std::move(row));
}

std::vector<SearchRow> InsertedRows::Take() {
  // The last row to come sits at its index; each earlier one at its index among the places the
  // later ones left free.
  std::vector<SearchRow> placed(rows_.size());
  FreePlaces free(rows_.size());
  for (size_t t = rows_.size(); t-- > 0;)
    placed[free.Take(at_[t])] = std::move(rows_[t]);
  rows_.clear();
  at_.clear();
  return placed;
}
