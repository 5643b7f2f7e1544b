/*
 * Holds the list's rows for a Qt item view and answers its questions about them. Rows come in
 * through SetRows and InsertRow, each with a running number that Sort uses to settle equal times.
 * Changes to the set or order of rows are wrapped in Qt's begin/end or layout signals, which keep
 * attached views and persistent indexes in step. The texts stay as code-page bytes, which sorting
 * compares, and become display strings only when a view first asks for them.
 */
#include "views/gleanpost_list_model.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "platform/qt_text.h"
#include "platform/text.h"

namespace {

// Byte-wise, the bytes taken as unsigned, a prefix before the longer text.
int CompareBytes(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (order != 0) return order;
  if (a.size() == b.size()) return 0;
  // The shared part is equal here: "ab" against "abc" agrees over 2 bytes, and the sizes 2 and 3
  // then give -1.
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

GleanpostListModel::GleanpostListModel(QObject* parent) : QAbstractTableModel(parent) {}

void GleanpostListModel::SetImages(const QPixmap& read, const QPixmap& unread) {
  m_images[0] = read;
  m_images[1] = unread;
  // An empty model has no last row to name, so there is nothing to announce.
  if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void GleanpostListModel::SetHeaderText(int column, const QString& text) {
  if (column < 0 || column >= kColumnCount) return;
  m_headers[static_cast<size_t>(column)] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

QString GleanpostListModel::HeaderText(int column) const {
  if (column < 0 || column >= kColumnCount) return QString();
  return m_headers[static_cast<size_t>(column)];
}

void GleanpostListModel::SetRows(std::vector<ListRow> rows) {
  beginResetModel();
  m_rows.clear();
  m_rows.reserve(rows.size());
  // Numbering starts again with each full load, so the order of the vector passed in becomes the
  // order for equal times.
  m_nextGiven = 0;
  for (ListRow& row : rows)
    m_rows.push_back(Entry{std::move(row), {}, false, m_nextGiven++});
  endResetModel();
}

int GleanpostListModel::InsertRow(int row, ListRow value) {
  // A negative row also means the end. The place is settled first because beginInsertRows must be
  // told where the row will really land.
  const int at = row < 0 || row > rowCount() ? rowCount() : row;
  beginInsertRows(QModelIndex(), at, at);
  // The number follows the time of insertion, not the place: a row put in at the top still comes
  // after the earlier ones when their times are equal.
  m_rows.insert(m_rows.begin() + at, Entry{std::move(value), {}, false, m_nextGiven++});
  endInsertRows();
  return at;
}

void GleanpostListModel::RemoveRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  m_rows.erase(m_rows.begin() + row);
  endRemoveRows();
}

void GleanpostListModel::SetImage(int row, int image) {
  if (row < 0 || row >= rowCount()) return;
  m_rows[static_cast<size_t>(row)].row.image = image;
  // The image decides the colours of the whole row.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void GleanpostListModel::Sort(int column, int sign) {
  if (column < 0 || column >= kColumnCount || m_rows.size() < 2) return;
  std::vector<int> order(m_rows.size());
  std::iota(order.begin(), order.end(), 0);
  const auto less = [&](int a, int b) {
    const Entry& ex = m_rows[static_cast<size_t>(a)];
    const Entry& ey = m_rows[static_cast<size_t>(b)];
    const ListRow& x = ex.row;
    const ListRow& y = ey.row;
    if (column == 2 && x.timeKey != ListRow::kNoTime && y.timeKey != ListRow::kNoTime) {
      // With times 100 and 200, sign +1 gives true == true, so 100 goes first; sign -1 gives true
      // == false, so 200 goes first.
      if (x.timeKey != y.timeKey) return (x.timeKey < y.timeKey) == (sign > 0);
      return ex.given < ey.given;  // one second: the feed's own order, either way
    }
    const int result = column == 0 ? x.image - y.image
                                   : CompareBytes(x.texts[static_cast<size_t>(column - 1)],
                                                  y.texts[static_cast<size_t>(column - 1)]);
    // Equal keys give 0 and so never count as less; the stable sort then leaves those rows in
    // their present order in both directions.
    return result * sign < 0;
  };
  std::stable_sort(order.begin(), order.end(), less);

  // Selection models save their state as persistent indexes on this signal, so the persistent list
  // must be read after it.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRowOf(order.size());
  std::vector<Entry> sorted;
  sorted.reserve(m_rows.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // order maps new rows to old ones, and this builds the reverse. With order {2, 0, 1}, old row
    // 2 moves to 0 and newRowOf becomes {1, 2, 0}.
    newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
    sorted.push_back(std::move(m_rows[static_cast<size_t>(order[i])]));
  }
  m_rows = std::move(sorted);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& old : before)
    after.append(index(newRowOf[static_cast<size_t>(old.row())], old.column()));
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int GleanpostListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int GleanpostListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

const QString& GleanpostListModel::Shown(const Entry& entry, int column) const {
  // The result is kept for the row's life. That holds because a row's texts do not change once it
  // is in the model; code that edits them would have to reset converted.
  if (!entry.converted) {
    // A feed's bidirectional controls could make one title pass for another.
    for (size_t i = 0; i < entry.shown.size(); ++i)
      entry.shown[i] = ToQString(WithoutBidiControls(entry.row.texts[i]));
    entry.converted = true;
  }
  // Columns 1 to 3 map to places 0 to 2, so column 0 must be dealt with before calling this.
  return entry.shown[static_cast<size_t>(column - 1)];
}

QVariant GleanpostListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return QVariant();
  const Entry& entry = m_rows[static_cast<size_t>(index.row())];
  const int column = index.column();
  if (column == 0) {
    switch (role) {
      case Qt::DecorationRole:
        // The check also keeps the index within the two pictures; a row with image -1 gets none.
        if (entry.row.image == 0 || entry.row.image == 1) return m_images[entry.row.image];
        return QVariant();
      case kImageRole:
        return entry.row.image;
      case kDataRole:
        return static_cast<uint>(entry.row.data);
      default:
        return QVariant();
    }
  }
  if (role == Qt::DisplayRole) return Shown(entry, column);
  if (role == kImageRole) return entry.row.image;
  return QVariant();
}

QVariant GleanpostListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return QVariant();
  if (role == Qt::DisplayRole) return m_headers[static_cast<size_t>(section)];
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  return QVariant();
}

Qt::ItemFlags GleanpostListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
