#include "views/sort_header_view.h"

#include <QPainter>
#include <QPolygon>
#include <QStyle>

SortHeaderView::SortHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setSectionsClickable(true);
  setSortIndicatorShown(false);
  setHighlightSections(false);
  setStretchLastSection(false);
  setSectionsMovable(false);
  setMinimumSectionSize(1);  // saved widths come back as they were, however narrow
}

void SortHeaderView::SetArrow(int column, bool ascending) {
  if (column < 0 || column >= count()) column = -1;
  if (column == m_arrowColumn && ascending == m_arrowAscending) return;
  m_arrowColumn = column;
  m_arrowAscending = ascending;
  viewport()->update();
}

QRect SortHeaderView::ArrowRectIn(const QRect& section, int logicalIndex) const {
  const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
  const QString text =
      model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
  int x = section.left() + margin;
  if (!text.isEmpty()) x += fontMetrics().horizontalAdvance(text) + margin;
  const int y = section.top() + (section.height() - kArrowHeight) / 2;
  return QRect(x, y, kArrowWidth, kArrowHeight);
}

QRect SortHeaderView::ArrowRect(int column) const {
  if (column < 0 || column >= count()) return QRect();
  const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
  return ArrowRectIn(section, column);
}

void SortHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  QHeaderView::paintSection(painter, rect, logicalIndex);
  if (logicalIndex != m_arrowColumn) return;
  const QRect arrow = ArrowRectIn(rect, logicalIndex);
  if (arrow.right() > rect.right()) return;  // no room beside the title
  // Row by row, so the triangle keeps its exact pixels at every font and style.
  painter->save();
  painter->setClipRect(rect);
  painter->setPen(Qt::NoPen);
  painter->setBrush(palette().color(QPalette::ButtonText));
  for (int row = 0; row < kArrowHeight; ++row) {
    // Row 0 is the tip's row for an upward arrow and the base's row for a downward one.
    const int fromTip = m_arrowAscending ? row : kArrowHeight - 1 - row;
    const int inset = (kArrowHeight - 1 - fromTip) * 4 / (kArrowHeight - 1);
    painter->drawRect(arrow.left() + inset, arrow.top() + row, kArrowWidth - 2 * inset, 1);
  }
  painter->restore();
}
