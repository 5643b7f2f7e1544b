#pragma once

// One popup of the recommended menu (the top one or a submenu's). In the coloured copy an entry
// with a colour of its own draws its text in that colour; selected, it takes the highlight
// colours like any entry.

#include <vector>

#include <QColor>
#include <QMenu>
#include <QString>

struct RecommendDrawItem {
  QColor crText;
  QString strText;
};

class CRecommendPopup : public QMenu {
  Q_OBJECT
 public:
  CRecommendPopup(bool bOwnerDraw, QWidget* parent);

  // Appends a coloured entry (its record number is kept in the action) and returns it; the
  // caller gives it its command or popup.
  QAction* AddColouredEntry(const QColor& colour, const QString& text);
  // The colour record of a coloured entry, or null.
  const RecommendDrawItem* DrawItemOf(const QAction* action) const;

  bool m_bOwnerDraw;
  std::vector<RecommendDrawItem> m_drawItems;

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
