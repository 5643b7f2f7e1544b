#include "views/gleanpost_list_delegate.h"

#include <QAbstractItemView>

#include "views/gleanpost_list_model.h"

GleanpostListDelegate::GleanpostListDelegate(QAbstractItemView& view)
    : QStyledItemDelegate(&view), m_view(view) {}

void GleanpostListDelegate::initStyleOption(QStyleOptionViewItem* option,
                                            const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (option->state & QStyle::State_Selected) {
    const bool focus = m_view.hasFocus();
    option->backgroundBrush = focus ? FocusSelectionBackground() : SelectionBackground();
    const QColor text = focus ? QColor(Qt::white) : QColor(Qt::black);
    option->palette.setColor(QPalette::Text, text);
    option->palette.setColor(QPalette::HighlightedText, text);
    // The style would paint its own selection colours (and a focus frame that tints them).
    option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // The envelope is shown as it is, not in the icon's Selected mode.
    if (!option->icon.isNull())
      option->icon = QIcon(option->icon.pixmap(option->decorationSize, QIcon::Normal));
    return;
  }
  const int image = index.siblingAtColumn(0).data(GleanpostListModel::kImageRole).toInt();
  if (image != 0 && image != 1) return;
  option->palette.setColor(QPalette::Text, image == 0 ? ReadText() : UnreadText());
  option->backgroundBrush = index.row() % 2 == 1 ? QColor(Qt::white) : EvenRowBackground();
}
