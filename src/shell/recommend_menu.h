#pragma once

// The recommended-channels menu built from menu.xml (fetch/menu_file.h). The object hands out
// the command numbers of every build and keeps their addresses, so the plain copy in the menu
// bar and the coloured copy under the toolbar button, and the copies of a later build, all lead
// to the right address although each has numbers of its own. The numbers start at 32800 with
// the frame and are never reset; the frame acts only on 32800 to 33000.

#include <string>
#include <vector>

#include <QObject>

#include "fetch/menu_file.h"

class CRecommendPopup;
class QMenu;
class QWidget;

class CRecommendMenu : public QObject {
  Q_OBJECT
 public:
  // Popups are made as children of `owner` (the frame).
  explicit CRecommendMenu(QWidget* owner);
  ~CRecommendMenu() override;

  // Builds a popup from the menu file at `path`: the coloured copy when `bOwnerDraw`, else the
  // plain one. True at once when a popup is held already; false when the file does not read as
  // a menu file (nothing is built then).
  bool Load(const std::string& path, bool bOwnerDraw);
  // Load from entries already read.
  bool Load(const std::vector<MenuFileEntry>& entries, bool bOwnerDraw);

  // The popup built last, or null.
  QMenu* GetMenu() const;
  // Hands the popup over to the caller (it stays a child of the owner) and holds none.
  QMenu* Detach();
  // Deletes the popup held, if any.
  void DestroyMenu();

  // The address of a command number, or empty when the number was never handed out.
  std::string GetUrl(int number) const;

  int m_nNextId;
  std::vector<std::string> m_urls;  // the address of number N is at N - 32800

 signals:
  // An entry with a command number was chosen, in any popup this object built.
  void entryChosen(int number);

 private:
  void Build(const std::vector<MenuFileEntry>& entries, CRecommendPopup& menu);
  void AppendEntry(const MenuFileEntry& entry, CRecommendPopup& menu, QMenu* popup);

  QWidget* m_pOwner;
  CRecommendPopup* m_hMenu = nullptr;
};
