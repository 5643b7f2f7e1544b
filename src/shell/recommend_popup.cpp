/*
 * Colours single menu entries by changing the palette they are drawn with. AddColouredEntry stores
 * the colour and tags the action with its index; initStyleOption looks that record up for each
 * entry QMenu is about to draw.
 */
#include "shell/recommend_popup.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace {
const char kDrawItem[] = "gpDrawItem";  // the action's record number in m_drawItems
}

CRecommendPopup::CRecommendPopup(bool bOwnerDraw, QWidget* parent)
    : QMenu(parent), m_bOwnerDraw(bOwnerDraw) {}

QAction* CRecommendPopup::AddColouredEntry(const QColor& colour, const QString& text) {
  m_drawItems.push_back({colour, text});
  QAction* action = addAction(text);
  // An index stays valid when the vector grows and moves its records; a pointer would not.
  action->setProperty(kDrawItem, static_cast<int>(m_drawItems.size() - 1));
  return action;
}

const RecommendDrawItem* CRecommendPopup::DrawItemOf(const QAction* action) const {
  const QVariant index = action ? action->property(kDrawItem) : QVariant();
  // An untagged action gives an invalid variant, whose toInt would be 0 and wrongly match the
  // first record.
  if (!index.isValid()) return nullptr;
  const int i = index.toInt();
  return i >= 0 && i < static_cast<int>(m_drawItems.size()) ? &m_drawItems[i] : nullptr;
}

void CRecommendPopup::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  // The base class fills the option, palette included, so the colour has to be set afterwards.
  QMenu::initStyleOption(option, action);
  const RecommendDrawItem* record = m_bOwnerDraw ? DrawItemOf(action) : nullptr;
  if (!record) return;
  // The styles draw an entry's text in one of these roles; selected, in HighlightedText.
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    option->palette.setColor(role, record->crText);
}
