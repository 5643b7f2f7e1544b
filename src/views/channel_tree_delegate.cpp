#include "views/channel_tree_delegate.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

#include "platform/qt_text.h"
#include "views/tree_view_ex.h"

namespace {

// Refuses any text longer than the label limit in code-page bytes, so typing and pasting stop
// there the way a limited edit box does.
class ByteLimitValidator : public QValidator {
 public:
  ByteLimitValidator(int maxBytes, QObject* parent) : QValidator(parent), m_maxBytes(maxBytes) {}

  State validate(QString& input, int&) const override {
    return FromQString(input).size() > static_cast<size_t>(m_maxBytes) ? Invalid : Acceptable;
  }

 private:
  int m_maxBytes;
};

}  // namespace

QString ChannelTreeDelegate::ElideKeepingCounts(const QString& label, const QFontMetrics& metrics,
                                                int width) {
  if (metrics.horizontalAdvance(label) <= width) return label;
  // The counts, and a mark such as "（已失效）" after them, are what the user scans the tree for.
  static const QRegularExpression counts(QStringLiteral("\\(\\d+/\\d+\\)(（[^（）]*）)?$"));
  const QRegularExpressionMatch found = counts.match(label);
  if (found.hasMatch()) {
    const QString tail = found.captured(0);
    const int room = width - metrics.horizontalAdvance(tail);
    if (room > metrics.horizontalAdvance(QChar(0x2026)))
      return metrics.elidedText(label.left(found.capturedStart(0)), Qt::ElideRight, room) + tail;
  }
  return metrics.elidedText(label, Qt::ElideRight, width);
}

ChannelTreeDelegate::ChannelTreeDelegate(CTreeViewEx& view)
    : QStyledItemDelegate(&view), m_view(view) {}

void ChannelTreeDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (option->state & QStyle::State_Selected) {
    // The style would paint its own selection colours and the icon's Selected mode; paint ours
    // and hand it the selected image as a plain picture instead.
    if (!option->icon.isNull()) {
      option->icon = QIcon(option->icon.pixmap(option->decorationSize, QIcon::Selected));
    }
    const bool focus = m_view.hasFocus();
    option->backgroundBrush = focus ? FocusSelectionBackground() : SelectionBackground();
    option->palette.setColor(QPalette::Text, focus ? Qt::white : Qt::black);
    // The style's focus frame tints the whole item, which would change these colours.
    option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  } else if (option->state & QStyle::State_MouseOver) {
    option->palette.setColor(QPalette::Text, Qt::black);
  } else if (m_view.IsGoneChannel(m_view.ItemOf(index))) {
    // Grey says "no longer fetched" even where a narrow tree cuts the label's mark.
    option->palette.setColor(QPalette::Text, Qt::gray);
  }
  // The counts are what a glance at the tree is for: a long name gives way first.
  const int textWidth = option->rect.width() - option->decorationSize.width() -
                        4 * m_view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                                        &m_view) -
                        6;  // a little short of the style's own text box, which would cut the end
  if (textWidth > 0)
    option->text = ElideKeepingCounts(option->text, option->fontMetrics, textWidth);
  const QTreeWidgetItem* target = m_view.DropTarget();
  if (target && target == m_view.ItemOf(index)) {
    option->backgroundBrush = m_view.palette().brush(QPalette::Active, QPalette::Highlight);
    option->palette.setColor(QPalette::Text, Qt::white);
  }
}

QString ChannelTreeDelegate::displayText(const QVariant& value, const QLocale& locale) const {
  // A name the feed chose must not reorder itself into another one.
  return WithoutBidiControls(QStyledItemDelegate::displayText(value, locale));
}

QWidget* ChannelTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex&) const {
  auto* editor = new QLineEdit(parent);
  editor->setValidator(new ByteLimitValidator(CTreeViewEx::kMaxNameBytes, editor));
  return editor;
}

void ChannelTreeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* line = static_cast<QLineEdit*>(editor);
  line->setText(m_view.RenameText(m_view.ItemOf(index)));
  line->selectAll();
}

void ChannelTreeDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                       const QModelIndex& index) const {
  // The tree decides what the label becomes; the raw text never reaches the model.
  m_view.EndRename(m_view.ItemOf(index), static_cast<QLineEdit*>(editor)->text());
}
