#pragma once

// Paints the channel tree's nodes in the reader's own colours and edits their labels.
// A selected node: white on RGB(49, 107, 198) while the tree has the keyboard focus, black on
// RGB(205, 202, 198) without it, with the node's selected image; a hot node has black text; the
// drop-highlighted node has white text. The label editor starts with the text the tree gives
// (a channel's bare name), takes at most 127 code-page bytes and hands its text back to the tree,
// which decides what the label becomes. Labels are painted without bidirectional controls, and a
// channel's label too long for the tree loses the end of its name, never its counts.

#include <QFontMetrics>
#include <QStyledItemDelegate>

class CTreeViewEx;

class ChannelTreeDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ChannelTreeDelegate(CTreeViewEx& view);

  static QColor FocusSelectionBackground() { return QColor(49, 107, 198); }
  static QColor SelectionBackground() { return QColor(205, 202, 198); }

  // `label` within `width` pixels: whole when it fits; else a channel's "name(u/t)" keeps its
  // counts and shortens the name with "…"; any other text is shortened at its end.
  static QString ElideKeepingCounts(const QString& label, const QFontMetrics& metrics, int width);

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
