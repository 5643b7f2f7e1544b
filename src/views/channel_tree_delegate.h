#pragma once

// Paints the channel tree's nodes in the reader's own colours and edits their labels.
// A selected node: white on RGB(49, 107, 198) while the tree has the keyboard focus, black on
// RGB(205, 202, 198) without it, with the node's selected image; a hot node has black text; the
// drop-highlighted node has white text. The label editor starts with the text the tree gives
// (a channel's bare name), takes at most 127 code-page bytes and hands its text back to the tree,
// which decides what the label becomes. Labels are painted without bidirectional controls.

#include <QStyledItemDelegate>

class CTreeViewEx;

class ChannelTreeDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ChannelTreeDelegate(CTreeViewEx& view);

  static QColor FocusSelectionBackground() { return QColor(49, 107, 198); }
  static QColor SelectionBackground() { return QColor(205, 202, 198); }

  // A label as it is painted: without bidirectional controls (platform/qt_text.h).
  QString displayText(const QVariant& value, const QLocale& locale) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  CTreeViewEx& m_view;
};
