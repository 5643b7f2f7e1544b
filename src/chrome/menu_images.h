#pragma once

// Toolbar pictures beside menu commands: a menu entry whose command sits on a registered toolbar
// shows that toolbar's picture, the hot one while the entry is selected and the disabled one
// while it is grey; an entry whose command is on no registered toolbar shows none. Every popup
// handed to Watch is decorated each time it opens, unless the decoration is switched off.

#include <set>
#include <vector>

#include <QImage>
#include <QObject>

#include "chrome/image_tool_bar.h"

class QAction;
class QMenu;

class CMenuImages : public QObject {
  Q_OBJECT
 public:
  explicit CMenuImages(QObject* parent = nullptr);

  // The toolbars whose pictures are shown, searched in the order registered.
  void AddMenuImageToolBar(const CImageToolBar* toolBar);
  // Decorates `menu` each time it is about to show.
  void Watch(QMenu* menu);
  // Gives each entry of `menu` its picture (commands are the actions' data), or none.
  void Decorate(QMenu* menu);

  // The image list an entry draws from: disabled when grey, else hot when selected, else normal.
  static int ImageListFor(bool grey, bool selected);
  // The picture an entry of `command` shows in that state, or null when it shows none.
  const QImage* MenuImage(int command, bool grey, bool selected) const;

  // 0 while the decoration is off (the recommended drop-down draws entries of its own).
  int m_bMenuImages = 1;

 private:
  const CImageToolBar* ToolBarOf(int command) const;
  void GiveIcon(QAction* action, const CImageToolBar& toolBar, int command);

  std::vector<const CImageToolBar*> m_imageBars;
  std::set<const QAction*> m_decorated;  // already carry their menu pictures
};
