/*
 * Matches menu entries to toolbar pictures by command number. Watch ties a menu's aboutToShow
 * signal to Decorate, which finds the toolbar through ToolBarOf and lets GiveIcon build the icon
 * the first time. m_decorated remembers those actions, so later openings only switch the icon's
 * visibility.
 */
#include "chrome/menu_images.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

CMenuImages::CMenuImages(QObject* parent) : QObject(parent) {}

// The pointer is kept without ownership, so a registered toolbar must outlive its use here.
void CMenuImages::AddMenuImageToolBar(const CImageToolBar* toolBar) {
  if (toolBar) m_imageBars.push_back(toolBar);
}

void CMenuImages::Watch(QMenu* menu) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { Decorate(menu); });
}

int CMenuImages::ImageListFor(bool grey, bool selected) {
  if (grey) return CImageToolBar::kDisabled;
  return selected ? CImageToolBar::kHot : CImageToolBar::kNormal;
}

const CImageToolBar* CMenuImages::ToolBarOf(int command) const {
  for (const CImageToolBar* toolBar : m_imageBars) {
    if (toolBar->ImageIndex(command) >= 0) return toolBar;
  }
  return nullptr;
}

const QImage* CMenuImages::MenuImage(int command, bool grey, bool selected) const {
  const CImageToolBar* toolBar = ToolBarOf(command);
  if (!toolBar) return nullptr;
  const std::vector<QImage>* list = toolBar->GetImageList(ImageListFor(grey, selected));
  const int index = toolBar->ImageIndex(command);
  // The index cannot be negative, since ToolBarOf returns only a toolbar that has the command. The
  // result points into the toolbar's own list and is valid only until that list is refilled.
  if (!list || index >= static_cast<int>(list->size())) return nullptr;
  return &(*list)[index];
}

void CMenuImages::Decorate(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || action->menu()) continue;
    // An action without integer data gives 0, the separator number, which no toolbar maps to a
    // picture.
    const int command = action->data().toInt();
    const CImageToolBar* toolBar = m_bMenuImages ? ToolBarOf(command) : nullptr;
    if (toolBar && !m_decorated.count(action)) GiveIcon(action, *toolBar, command);
    // With decoration off the icon is only hidden, so switching it on again needs no rebuild.
    action->setIconVisibleInMenu(toolBar != nullptr);
  }
}

// The menu's pictures join the sizes the action already has (a bigger toolbar's), so each
// place picks its own size; the style draws the Active picture for a selected entry and the
// Disabled one for a grey entry, as ImageListFor chooses.
void CMenuImages::GiveIcon(QAction* action, const CImageToolBar& toolBar, int command) {
  const QIcon old = action->icon();
  QIcon icon;
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled}) {
    for (const QSize& size : old.availableSizes(mode))
      icon.addPixmap(old.pixmap(size, mode), mode);
  }
  const int index = toolBar.ImageIndex(command);
  const struct {
    QIcon::Mode mode;
    bool grey, selected;
  } kStates[] = {
      {QIcon::Normal, false, false}, {QIcon::Active, false, true}, {QIcon::Disabled, true, false}};
  for (const auto& state : kStates) {
    const std::vector<QImage>* list =
        toolBar.GetImageList(ImageListFor(state.grey, state.selected));
    icon.addPixmap(QPixmap::fromImage((*list)[index]), state.mode);
  }
  action->setIcon(icon);
  m_decorated.insert(action);
  // The pointer serves only as a key. Erasing it keeps a new action created at the same address
  // from passing as decorated.
  connect(action, &QObject::destroyed, this, [this, action] { m_decorated.erase(action); });
}
