/*
 * Turns menu entries into popups and leads a chosen entry back to its address. Load makes the top
 * popup, Build recurses through the submenus, and AppendEntry hands out the numbers and records
 * the addresses. A number travels in its action's data, comes out through entryChosen and is
 * looked up with GetUrl. One popup is held at a time, so Detach or DestroyMenu must come before
 * another Load can build.
 */
#include "shell/recommend_menu.h"

#include <QAction>
#include <QColor>

#include "platform/command_ids.h"
#include "platform/qt_text.h"
#include "shell/recommend_popup.h"

CRecommendMenu::CRecommendMenu(QWidget* owner) : m_nNextId(cmd::kRecommendFirst), m_pOwner(owner) {}

// A popup handed over by Detach is no longer held and is not deleted here.
CRecommendMenu::~CRecommendMenu() { DestroyMenu(); }

bool CRecommendMenu::Load(const std::string& path, bool bOwnerDraw) {
  if (m_hMenu) return true;
  std::vector<MenuFileEntry> entries;
  if (ReadMenuFile(path, entries) != MenuFileRead::kRead) return false;
  return Load(entries, bOwnerDraw);
}

bool CRecommendMenu::Load(const std::vector<MenuFileEntry>& entries, bool bOwnerDraw) {
  if (m_hMenu) return true;
  m_hMenu = new CRecommendPopup(bOwnerDraw, m_pOwner);
  m_hMenu->setObjectName(bOwnerDraw ? QStringLiteral("recommendColoured")
                                    : QStringLiteral("recommendPlain"));
  // Chosen entries of the submenus arrive here too.
  connect(m_hMenu, &QMenu::triggered, this, [this](QAction* action) {
    const int number = action->data().toInt();
    // 0 marks an entry without an address, so choosing it emits nothing.
    if (number != 0) emit entryChosen(number);
  });
  Build(entries, *m_hMenu);
  return true;
}

QMenu* CRecommendMenu::GetMenu() const { return m_hMenu; }

QMenu* CRecommendMenu::Detach() {
  QMenu* menu = m_hMenu;
  m_hMenu = nullptr;
  return menu;
}

void CRecommendMenu::DestroyMenu() {
  delete m_hMenu;
  m_hMenu = nullptr;
}

std::string CRecommendMenu::GetUrl(int number) const {
  // Number 32802 reads index 2; numbers below the first or past the last address give an empty
  // string.
  const long index = static_cast<long>(number) - cmd::kRecommendFirst;
  if (index < 0 || index >= static_cast<long>(m_urls.size())) return std::string();
  return m_urls[static_cast<size_t>(index)];
}

void CRecommendMenu::Build(const std::vector<MenuFileEntry>& entries, CRecommendPopup& menu) {
  for (const MenuFileEntry& entry : entries) {
    switch (entry.kind) {
      case MenuFileEntry::kSubmenu: {
        // A child of its parent popup: it lives as long as that popup, colour records and all.
        auto* submenu = new CRecommendPopup(menu.m_bOwnerDraw, &menu);
        // The children are built first, so they take their numbers before the entry that opens
        // them.
        Build(entry.children, *submenu);
        AppendEntry(entry, menu, submenu);
        break;
      }
      case MenuFileEntry::kItem:
        AppendEntry(entry, menu, nullptr);
        break;
      case MenuFileEntry::kBlock:
        menu.addSeparator();
        break;
    }
  }
}

void CRecommendMenu::AppendEntry(const MenuFileEntry& entry, CRecommendPopup& menu, QMenu* popup) {
  const QString text = ToQString(entry.strName);
  int number = 0;
  if (!entry.strUrl.empty()) {
    // Number and address must be added together, or GetUrl's subtraction would find the wrong
    // address. A submenu entry with an address uses up a number too, though its action does not
    // carry it.
    number = m_nNextId++;
    m_urls.push_back(entry.strUrl);
  }
  QAction* action = nullptr;
  if (!menu.m_bOwnerDraw || entry.strColor.empty()) {
    action = menu.addAction(text);
  } else {
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    const uint32_t colour = ParseMenuColor(entry.strColor);  // 0x00BBGGRR
    action = menu.AddColouredEntry(
        QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF), text);
  }
  if (popup) {
    popup->setTitle(text);
    action->setMenu(popup);  // a popup entry sends no command
  } else {
    action->setData(number);
  }
}
