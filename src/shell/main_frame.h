#pragma once

// The main window and its hub: the three splitters with their panes, menu 128, toolbar 128, the
// status bar with its progress bar, the current document, the update slots and the timer. It
// routes each command to the code that carries it out; the work itself lives in the views, the
// core and the collaborators it owns. The class is split over files by subject:
// main_frame.cpp (creation, layout, loading and saving, closing), main_frame_commands.cpp
// (actions, menus, toolbar, enabling), main_frame_updates.cpp (updates and the workers'
// messages).

#include <map>
#include <memory>

#include <QMainWindow>
#include <QTimer>

#include "fetch/frame_messages.h"
#include "fetch/update_controller.h"
#include "platform/profile.h"
#include "store/app_settings.h"
#include "store/frame_state.h"
#include "store/rss_doc.h"

class CBiSplitterWnd;
class CHtmlFrame;
class CTreeViewEx;
class MessageBox;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class QTreeWidgetItem;

class CMainFrame : public QMainWindow, public FrameMessageSink {
  Q_OBJECT
 public:
  CMainFrame(AppSettings& settings, Profile& profile, MessageBox& messages,
             QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Builds the panes, loads the settings and the tree, makes the commands, the toolbar and the
  // status bar, and starts the timer and (when the settings ask for it) the update of every
  // channel. False when a part could not be made.
  bool Create();
  // Where and how the window comes up, read from the profile's Frame values.
  FramePlacement LoadFrameState();
  // Shows the window as the placement says.
  void ShowWithPlacement(const FramePlacement& placement);

  // Delivered on the user-interface thread; a worker waits until the handler has returned.
  void SendToFrame(FrameMessage message) override;

  // The close handling (close box, 退出, signals, the end of the session): stops the workers
  // (their messages are still delivered meanwhile), saves everything and ends the program.
  // Safe to call more than once.
  void SaveAndClose();

  CTreeViewEx* GetTreeView() const { return m_pTreeView; }
  QWidget* GetListView() const { return m_pListView; }
  QAction* Action(int command) const;
  UpdateController& Updates() { return m_updates; }
  const AppSettings& Settings() const { return m_settings; }
  // The status bar's first pane shows `text` at once.
  void SetStatusText(const QString& text);
  // 32797 and the tray's left click: show the window (maximised when it was hidden), on top.
  void OnRestoreWindow();
  // The item pane fills the client area (the left column and the item list collapsed), or
  // both come back at their positions. A pane already in the asked state is left alone.
  void SetItemPaneMaximized(bool bMaximized);
  // Re-evaluates every enabling rule and check mark.
  void UpdateCommandUI();
  // Timer 1 (public so tests need not wait 15 minutes).
  void OnTimer(int id);

  CRssDoc m_curDoc;
  int m_nRightSP = 200;
  int m_nLeftSP = 150;
  int m_nColWidth[4] = {25, 450, 100, 200};
  int m_bSearchResults = 0;

 signals:
  // Everything is saved and the window is closing: the program may end.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // main_frame.cpp
  bool OnCreateClient();
  void ExchangeConfig(bool bSave);
  void SaveFrameState();
  void PlaceProgressBar();
  void PlaceSplitters();
  void ScheduleTreeSave();
  void SaveTreeNow();
  void StopWorkers();

  // main_frame_commands.cpp
  void CreateActions();
  void CreateMenus();
  bool CreateToolBar();
  void CreateStatusBar();
  QMenu* CreateChannelContextMenu();
  void OnRename();
  QTreeWidgetItem* SelectedNode() const;

  // main_frame_updates.cpp
  void DispatchMessage(FrameMessage& message);
  void OnUpdateAll();
  void OnUpdateChannel();
  void OnChannelUpdating(intptr_t index, intptr_t phase);
  void OnChannelDoc(std::unique_ptr<CRssDoc> doc);
  void OnChannelUpdated(intptr_t index);
  void OnTrayNotify(intptr_t mouseMessage);

  // Browser pane and separate browser window (main_frame_browser.cpp)
 public:
  CHtmlFrame* GetItemPane() const { return m_pItemPane; }
  CHtmlFrame* GetBrowserFrame() const { return m_pBrowserFrame; }

 private:
  CHtmlFrame* CreateItemPane();
  // The separate window, hidden until an item's link is opened in it.
  void CreateBrowserFrame();
  void DestroyBrowserFrame();
  // Status text and load progress of either browser go to the status bar.
  void ConnectBrowserStatus(CHtmlFrame* frame);
  void OnBrowserProgress(int percent);
  CHtmlFrame* m_pBrowserFrame = nullptr;

  AppSettings& m_settings;
  Profile& m_profile;
  MessageBox& m_messages;
  UpdateController m_updates;

  CBiSplitterWnd* m_wndSplitter = nullptr;
  CBiSplitterWnd* m_pLeftSplitter = nullptr;
  CBiSplitterWnd* m_pRightSplitter = nullptr;
  CTreeViewEx* m_pTreeView = nullptr;
  QWidget* m_pSearchView = nullptr;
  QWidget* m_pListView = nullptr;
  CHtmlFrame* m_pItemPane = nullptr;
  QToolBar* m_wndToolBar = nullptr;
  QLabel* m_pStatusText = nullptr;
  QProgressBar* m_wndProgress = nullptr;
  QMenu* m_pRecommendMenu = nullptr;
  QMenu* m_pChannelMenu = nullptr;
  std::map<int, QAction*> m_actions;

  FramePlacement m_placement;  // as LoadFrameState found it
  QTimer m_updateTimer;
  QTimer m_treeSaveTimer;  // config.xml is written at most a second after a change
  bool m_bClosing = false;
  bool m_bClosed = false;
};
