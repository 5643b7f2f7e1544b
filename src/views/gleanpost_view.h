#pragma once

// The item list: one row per item of the current channel (or per search result), with the
// read-state envelope, the title, the publication time and the author (or, for search results,
// the channel). Several rows can be selected; a selection always covers whole rows.
//
// Row item data: the low 16 bits are the item's position in its document; the high 16 bits are
// 0xFFFF for the frame's current document, else the channel's record index (a search row).
//
// The order is ours: the sort column (0 .. 3; -1 or 4 and above leave the rows unsorted) and
// direction change only by a header click or SortItems, never by filling. Column 0 sorts by
// image number, the others by their code-page texts compared byte by byte as unsigned values,
// which puts Latin before Chinese and upper case before lower case.

#include <cstdint>
#include <string>
#include <vector>

#include <QTreeView>

#include "views/gleanpost_list_model.h"

class GleanpostListDelegate;
class SortHeaderView;

class CGleanpostView : public QTreeView {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = GleanpostListModel::kColumnCount;
  // Item data of a row of the current document at `position`.
  static constexpr uint32_t kCurrentDocument = 0xFFFF0000u;
  static uint32_t CurrentDocumentRowData(int position) {
    return kCurrentDocument + (static_cast<uint32_t>(position) & 0xFFFFu);
  }

  explicit CGleanpostView(QWidget* parent = nullptr);
  ~CGleanpostView() override;

  // Rows. Texts are code-page text.
  void Clear();
  // Replaces every row at once (the quick way to fill the list).
  void SetRows(std::vector<ListRow> rows);
  // Inserts before `row` (beyond the end: appends); returns the row it landed at.
  int AddRow(const ListRow& row, int at = -1);
  void RemoveRow(int row);
  int RowCount() const;
  int RowImage(int row) const;
  void SetRowImage(int row, int image);
  uint32_t RowData(int row) const;
  // Column 1 .. 3 of the row.
  const std::string& RowText(int row, int column) const;

  // Selection, in row order (top first).
  std::vector<int> SelectedRows() const;
  std::vector<uint32_t> SelectedRowData() const;
  // The first selected row from the top, or -1.
  int FirstSelectedRow() const;
  // Deselects every row (their focus goes too) without a row-selected notice.
  void DeselectAll();
  // Selects and focuses `row` alone and scrolls it into view; raises rowSelected() unless
  // `notify` is false.
  void SelectRow(int row, bool notify = true);

  // Header texts ("作者" or "频道" for column 3) and widths.
  void SetColumnHeader(int column, const QString& text);
  QString ColumnHeader(int column) const;
  void SetColumnWidths(const int widths[kColumnCount]);
  int ColumnWidth(int column) const;

  // mode 0 keeps the sort state, 1 takes `column`, 2 takes `ascending`, 3 both; then sorts
  // (nothing moves and the arrows stay while the column is out of 0 .. 3).
  void SortItems(int mode, int column, int ascending);
  void GetSortState(int& column, int& ascending) const;
  // Sets the state as loaded from the settings, without sorting.
  void SetSortState(int column, int ascending);
  // The arrow of the current direction in `column`'s header, plain headers elsewhere; -1: all
  // plain.
  void SetSortArrow(int column);
  SortHeaderView* SortHeader() const { return m_header; }

 signals:
  // A row became selected (the frame shows the item).
  void rowSelected();
  // A double click in the list (the frame opens the selected item's link).
  void rowDoubleClicked();
  // Space in the list: on to the next unread item (the frame's 下一条未读).
  void nextUnreadRequested();
  // The sort column or direction changed (the sort commands' marks follow it).
  void sortStateChanged();
  void columnWidthChanged(int column, int width);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void OnColumnClick(int column);
  void OnSelectionChanged(const QItemSelection& selected);

  GleanpostListModel* m_model;
  GleanpostListDelegate* m_delegate;
  SortHeaderView* m_header;
  int m_nSortColumn = -1;
  int m_bSortAscending = 1;
  bool m_bQuietSelection = false;
  int m_nRowNotices = 0;          // rowSelected() raised so far
  int m_nRowNoticesAtPress = -1;  // at the last left press; -1: no press under way
};
