#pragma once

// Paints the item list's rows in the reader's own colours. A selected row: white on
// RGB(49, 107, 198) while the list has the keyboard focus, black on RGB(205, 202, 198) without
// it. Otherwise by the row's image: a read row (0) grey RGB(121, 120, 122), an unread row (1)
// dark blue RGB(0, 0, 123), both on white for odd rows and RGB(236, 236, 236) for even rows; a
// row without an item image keeps the style's colours.

#include <QColor>
#include <QStyledItemDelegate>

class QAbstractItemView;

class GleanpostListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit GleanpostListDelegate(QAbstractItemView& view);

  static QColor FocusSelectionBackground() { return QColor(49, 107, 198); }
  static QColor SelectionBackground() { return QColor(205, 202, 198); }
  static QColor ReadText() { return QColor(121, 120, 122); }
  static QColor UnreadText() { return QColor(0, 0, 123); }
  static QColor EvenRowBackground() { return QColor(236, 236, 236); }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  QAbstractItemView& m_view;
};
