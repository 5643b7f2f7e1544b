#pragma once

// The item list's header: left-aligned titles, and in at most one column the sort arrow, a
// 9 x 6 pixel triangle just right of the title (pointing up for ascending, down for
// descending). Clicks are reported as QHeaderView::sectionClicked; the list decides the order.

#include <QHeaderView>

class SortHeaderView : public QHeaderView {
  Q_OBJECT
 public:
  static constexpr int kArrowWidth = 9;
  static constexpr int kArrowHeight = 6;

  explicit SortHeaderView(QWidget* parent = nullptr);

  // The arrow in `column` (none for -1 or a column the header does not have).
  void SetArrow(int column, bool ascending);
  int ArrowColumn() const { return m_arrowColumn; }
  bool ArrowAscending() const { return m_arrowAscending; }
  // Where the arrow of `column` is drawn, in header coordinates.
  QRect ArrowRect(int column) const;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  QRect ArrowRectIn(const QRect& section, int logicalIndex) const;

  int m_arrowColumn = -1;
  bool m_arrowAscending = true;
};
