#pragma once

// The rows behind the item list: per row an image number (0 read, 1 unread, -1 none), the
// 32-bit item data and the code-page texts of columns 1 to 3. The display strings are made
// from the code-page texts only when a row is first shown, so filling a thousand rows costs
// almost nothing. Sorting reorders whole rows, so each row keeps its item data and the
// selection follows its rows.

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QPixmap>

struct ListRow {
  static constexpr int64_t kNoTime = INT64_MIN;
  int image = -1;
  uint32_t data = 0;
  std::array<std::string, 3> texts;  // columns 1 .. 3: title, time, author (or channel)
  // The moment column 2 sorts by (store/item_time.h's ItemTime); kNoTime: by its text.
  int64_t timeKey = kNoTime;
};

class GleanpostListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = 4;
  // Extra item data roles of column 0.
  static constexpr int kImageRole = Qt::UserRole;
  static constexpr int kDataRole = Qt::UserRole + 1;

  explicit GleanpostListModel(QObject* parent = nullptr);

  // Pictures of images 0 and 1.
  void SetImages(const QPixmap& read, const QPixmap& unread);
  void SetHeaderText(int column, const QString& text);
  QString HeaderText(int column) const;

  // Replaces every row at once.
  void SetRows(std::vector<ListRow> rows);
  void Clear() { SetRows({}); }
  // Inserts before `row`; a row beyond the end appends. Returns the row it landed at.
  int InsertRow(int row, ListRow value);
  void RemoveRow(int row);
  const ListRow& Row(int row) const { return m_rows[static_cast<size_t>(row)].row; }
  void SetImage(int row, int image);

  // Stable sort by `column`: column 0 by image number, column 2 by its time to the second and
  // then in the order the rows were given (the feed's own order), the others by their
  // code-page texts compared byte by byte as unsigned values (a prefix first). `sign` is +1
  // ascending, -1 descending.
  void Sort(int column, int sign);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  struct Entry {
    ListRow row;
    mutable std::array<QString, 3> shown;
    mutable bool converted = false;
    size_t given = 0;  // the row's place when it was given
  };
  const QString& Shown(const Entry& entry, int column) const;

  std::vector<Entry> m_rows;
  size_t m_nextGiven = 0;
  std::array<QString, kColumnCount> m_headers;
  QPixmap m_images[2];
};
