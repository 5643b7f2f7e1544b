#pragma once

// "关于": the program's icon, title, version and rights holder. One box at a time in the whole
// process: it can be asked for from the main menu and from the tray menu.

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  // The about command: shows the box modally, or returns at once while one is open.
  static void RunAboutBox();
  static bool IsAboutBoxOpen();
};
