#pragma once

// The main window and its hub: the three splitters with their panes, menu 128, toolbar 128, the
// status bar with its progress bar, the current document, the update slots and the timer. It
// routes each command to the code that carries it out; the work itself lives in the views, the
// core and the collaborators it owns. The class is split over files by subject:
// main_frame.cpp (creation, layout, loading and saving, closing), main_frame_commands.cpp
// (actions, menus, toolbar, enabling), main_frame_updates.cpp (updates and the workers'
// messages).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QMainWindow>
#include <QTimer>

#include "fetch/frame_messages.h"
#include "fetch/menu_file.h"
#include "fetch/update_controller.h"
#include "platform/profile.h"
#include "shell/news_tip_dlg.h"
#include "shell/tray_icon.h"
#include "store/app_settings.h"
#include "store/frame_state.h"
#include "store/rss_doc.h"
#include "sync/sync_tree_sink.h"

class BrowserView;
class ChannelTreeFile;
class FeedPasswordBook;
struct ChannelTreeChanges;
class CBiSplitterWnd;
class CGleanpostView;
class CNewChSheet;
class CSearchView;
class CImageToolBar;
class CMenuImages;
class CRecommendMenu;
class CHtmlFrame;
class CTreeViewEx;
class MessageBox;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class QTreeWidgetItem;
class SecretStore;
class SyncConnection;
class SyncedReadFlagRecorder;
class UpdatePrelude;
struct SearchRow;
struct SyncAccount;
struct SyncSecrets;

class CMainFrame : public QMainWindow, public FrameMessageSink, public SyncTreeSink {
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
  CGleanpostView* GetListView() const { return m_pListView; }
  QAction* Action(int command) const;
  UpdateController& Updates() { return m_updates; }
  // The passwords of feeds behind one (tests give it a store of their own before Create).
  FeedPasswordBook& Passwords() { return *m_passwords; }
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
  // Recounts the channels whose data files changed since their counts were taken (the tool
  // may change files while this reader runs, or while none does).
  void MendCounts();
  void StopWorkers();

  // config.xml (main_frame_tree_file.cpp)
  void OpenTreeFile();
  void ShowStartNotices();
  // Counts change in bursts: they share a write, at most a second later.
  void ScheduleTreeSave();
  // Every change the user makes is written at once, after what another program changed in the
  // file meanwhile has been taken in.
  void SaveTreeNow();
  void TakeInTreeChanges(const ChannelTreeChanges& changes);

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
  void StartWorker(const std::function<void()>& start);
  void OnUpdateAll();
  void OnUpdateChannel();
  void OnChannelUpdating(intptr_t index, intptr_t phase);
  void OnChannelDoc(std::unique_ptr<CRssDoc> doc);
  void OnChannelUpdated(intptr_t index);
  // 1133: the channel's server moved it for good; its data file bears `address` already.
  void OnChannelMoved(intptr_t index, const std::string& address);
  // 1134: the channel is gone (ChannelGone), or back.
  void OnChannelGone(intptr_t index, intptr_t gone);
  void OnTrayNotify(intptr_t mouseMessage);
  // Addresses with credentials (an earlier version's, an import's) made bare, the passwords
  // kept by m_passwords; what could not be kept is said (in `notices`, or the status bar).
  int MoveCredentialsOutOf(ChannelEntries& entries, bool dropWhenNotKept, QStringList* notices);
  // After a password went to the store: a machine without a secret service says where, once.
  void TellPasswordFallbackOnce();

  // Reading: the item list, the item page, previous and next (main_frame_reading.cpp).
 public:
  // The item pane's browser and the separate browser window; either may be null (not owned).
  // Given so, the window is never made on demand.
  void SetBrowsers(BrowserView* pane, BrowserView* window);
  // Saves the previous channel's document, loads the selected channel's and lists it.
  void LoadSelectedChannel(QTreeWidgetItem* previous);
  // Lists `doc`'s items (row data 0xFFFF0000 + position) in the list's order.
  void FillItemList(const CRssDoc& doc);
  // Shows the first selected row's item in the item pane and marks it read.
  void ShowSelectedItem();
  // Opens the first selected row's link in the separate browser window.
  void OpenSelectedItemLink();
  // The separate browser window shows `address` (code-page text); only http and https
  // addresses are opened.
  void OpenInBrowserWindow(const std::string& address);
  // 上一条 and 下一条 from `view` (the item pane's or the separate window's browser).
  void SelectPrevItem(BrowserView* view);
  void SelectNextItem(BrowserView* view);

 private:
  CGleanpostView* CreateListView();
  void ConnectReading();
  void UpdateSortCommandUI();
  void CopySortStateToSettings();
  void SelectSiblingItem(BrowserView* view, bool next);
  // The document of a row's item data: m_curDoc, or `temp` loaded from the row's channel. Null
  // when the row's channel is gone or the position is not below the document's count.
  CRssDoc* DocumentOfRow(uint32_t data, CRssDoc& temp);
  // Writes the page; false (after telling the user) when it could not be written.
  bool WriteItemPage(const std::string& page, std::string& path);
  // "频道"X"共有N条新闻，其中M条未读" for record `index`, in the status bar.
  void ShowChannelStatus(int index);
  QString m_strChannelStatus;  // the last such text shown
  // Refills the list after a save changed m_curDoc, keeping the row of the item whose key
  // (ItemKey) is `key` selected.
  void RefillKeeping(const std::string& key);

  BrowserView* m_pPaneBrowser = nullptr;
  BrowserView* m_pWindowBrowser = nullptr;

  // Tray icon and new-item notifier (main_frame_tray.cpp)
 public:
  // The notifier, made by Create().
  CNewsTipDlg* NewsTip() const { return m_pNewsTip.get(); }
  CTrayIcon& TrayIcon() { return m_trayIcon; }
  // Menu 155 of the tray icon, once it has been shown.
  QMenu* TrayMenu() const { return m_pTrayMenu; }
  // True while the window is hidden with its icon in the notification area.
  bool IsHiddenInTray() const { return m_bHiddenInTray; }
  // Replaces the look at whether a notification area is there (tests have none).
  void SetTrayProbe(std::function<bool()> probe) { m_trayAvailable = std::move(probe); }
  // Looks whether a notification area came or went since the last look (a timer does this
  // every two seconds): one that came gets the icon again, as the shell's "TaskbarCreated" did;
  // if it went while the window is hidden, the window comes back.
  void PollTray();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void CreateTrayAndNotifier();
  void NoteShownState(QEvent* event);
  void HideToTray();
  void LeaveTray();
  void AddTrayIcon();
  void OnTrayMenu();
  void OnNewItems(std::unique_ptr<RssItemArray> items, intptr_t index);

  CTrayIcon m_trayIcon;
  std::unique_ptr<CNewsTipDlg> m_pNewsTip;
  QMenu* m_pTrayMenu = nullptr;
  QTimer m_trayPollTimer;
  std::function<bool()> m_trayAvailable;
  bool m_bTrayAvailable = false;  // at the last look
  bool m_bHiddenInTray = false;
  // How the window was last shown while not minimised or hidden (1 normal, 3 maximised): what
  // a close from the tray or from a minimised window saves.
  int m_nShownStatus = 3;
  // Channel management (main_frame_channels.cpp)
 public:
  // Runs the add-channel wizard offering `address` (and the selected node's group) and stores
  // the channel after Finish. 1 when a channel was added.
  int AddChannel(const std::string& address);
  // After Finish: saves the fetched document with the chosen limit, puts the channel into its
  // group (made at the end of the top level when missing, "我的收藏夹" when none was given)
  // and writes config.xml. Returns 1.
  int StoreNewChannel(CNewChSheet& sheet);
  // Removes the current document's items at `positions` (list rows of the current document)
  // from its data file under the data-file lock, in one save; refused while the list shows
  // search results.
  void DeleteListRows(const std::vector<int>& positions);
  // The wizard's group list: the top-level nodes' labels in tree order, each group followed by
  // the groups nested in it, indented by depth with ideographic spaces.
  QStringList TopLevelLabels() const;
  // The positions of list rows given by their item data (low 16 bits the position, high 16
  // bits 0xFFFF for the current document); false, and nothing, when one is a search result.
  static bool ListRowPositions(const std::vector<unsigned>& rowData, std::vector<int>& positions);
 signals:
  // A channel command changed m_curDoc's items: the item list is to be filled again.
  void curDocItemsChanged();

 private:
  void CreateChannelCommands();
  // The group node the wizard's chosen group (empty: "我的收藏夹") names, null when it is to be
  // made at the top level; returns the group's label.
  QString GroupOfNewChannel(const std::string& chosen, QTreeWidgetItem*& group) const;
  void OnAddChannel();
  void OnNewGroup();
  void OnDelete();
  void DeleteTreeNode(QTreeWidgetItem* node);
  void ForgetDeletedCurrentDoc();
  // True when a channel that is not deleted has this address.
  bool HasLiveChannel(const std::string& address) const;
  // True when a live channel uses the password of `channel` (the same user and host).
  bool PasswordStillUsed(const ChannelEntry& channel) const;
  void OnChannelProperties();
  // After the channel's properties changed from `before` to `after`: its password follows
  // (`typed`, or the old one to the new host), and one no channel uses is forgotten.
  void KeepChannelPassword(const ChannelEntry& before, const ChannelEntry& after,
                           const std::string* typed);
  void OnClearChannel();
  void OnSettings();
  void OnAppAbout();
  ChannelEntry* SelectedChannelEntry(int* index = nullptr) const;
  // The status bar says that a channel's data file could not be written (`error`).
  void ReportSaveFailure(const std::string& channelName, const std::string& error);
  // The name of the first live channel of that address (the address when none has it).
  std::string ChannelNameOf(const std::string& url) const;
  // Search (main_frame_search.cpp)
 public:
  // The search form's button: searches the stored items with the form's values under the wait
  // cursor and hands the rows to ShowSearchResults. Nothing without the form.
  void RunSearch();
  // Command 33026: hides the search pane when it shows; otherwise brings back a collapsed left
  // column, puts the column's bar 235 pixels above its end and shows the pane.
  void ToggleSearchPane();
  CSearchView* GetSearchView() const;
  // What a search of the tree's selection goes through: the selected channel's record index, or
  // those of the channels directly under the selected group (not of its groups), in tree order;
  // none without a selection.
  std::vector<int> SearchScopeChannels() const;
  // The rows of a search in the order found, then the warning of a search that stopped at the
  // limit (empty: none): shows the warning, clears the tree's selection, puts the total into
  // the status bar and sets m_bSearchResults when there are rows.
  void ShowSearchResults(const std::vector<SearchRow>& rows, const std::string& warning);

 private:
  QWidget* CreateSearchView();
  // Recommended channels, the client identifier, help and the toolbar pictures in the menus
  // (main_frame_recommend.cpp)
 public:
  // Where the menu refresh, the identifier request and help go: the build settings, unless a
  // test points them elsewhere before Create. An empty address is never asked.
  struct RecommendAddresses {
    std::string menuFile;  // MenuFileAddress, path /kav/rssmenu.xml
    std::string clientId;  // ClientIdAddress, path /cgi-bin/ticker/getmorvno.cgi
    std::string helpPage;  // HelpPageAddress, path /kav/rsshelp.html; empty: our shipped page
  };
  static RecommendAddresses BuildRecommendAddresses();
  void SetRecommendAddresses(const RecommendAddresses& addresses);
  // Builds both copies of the recommended menu from the state folder's menu.xml (the shipped
  // one is copied there first when it is missing), read on a thread of its own (a file over
  // kMaxMenuFileBytes is not read: the status bar says so); with `bCheckRefresh`, then starts
  // the refresh thread when the file is not of today's day of the month.
  void RebuildRecommendMenu(bool bCheckRefresh);
  bool MenuFileNeedsRefresh(const std::string& path) const;
  // Waits for a running refresh and a running read of the menu file to end and carries out the
  // rebuilds they asked for.
  void WaitRecommendRefresh();
  // Shows an address in the item pane's browser; nothing while the pane has no browser.
  virtual void ShowInItemPane(const QString& url);
  CRecommendMenu* RecommendMenu() const { return m_recommendMenu; }
  QMenu* RecommendMenuBarPopup() const { return m_pRecommendMenu; }
  CMenuImages* MenuImages() const { return m_pMenuImages; }
  CImageToolBar* ImageBar() const { return m_wndImageBar; }

 private:
  void CreateRecommendObjects();
  void BuildRecommendMenu(const std::vector<MenuFileEntry>& entries, MenuFileRead read);
  void AttachRecommendDropDown();
  void OnRecommendCommand(int number);
  void OnHelp();
  void StartRecommendRefresh();
  void StopRecommendRefresh();
  void RecommendRefreshThread();
  void FetchClientId();
  void BuildAgentText();
  void DownloadMenuFile();

  CRecommendMenu* m_recommendMenu = nullptr;  // holds the coloured copy, numbers and addresses
  CMenuImages* m_pMenuImages = nullptr;
  CImageToolBar* m_wndImageBar = nullptr;  // toolbar 136: never shown, pictures for the menus
  RecommendAddresses m_recommendAddresses = BuildRecommendAddresses();
  std::string m_strClientId;  // the refresh thread's alone
  char m_szAgent[64] = {};    // the request identity text; the refresh thread's alone
  std::atomic<bool> m_bStopRecommend{false};
  std::thread m_recommendThread;
  std::thread m_menuReadThread;
  // Browser pane and separate browser window (main_frame_browser.cpp)
 public:
  CHtmlFrame* GetItemPane() const { return m_pItemPane; }
  // Null until a link is first opened in the separate window.
  CHtmlFrame* GetBrowserFrame() const { return m_pBrowserFrame; }

 private:
  CHtmlFrame* CreateItemPane();
  // The item pane's browser now, the separate window on demand.
  void ConnectBrowsers();
  // Prev/next and the subscription offer of either browser go to the reading commands.
  void ConnectBrowserCommands(CHtmlFrame* frame);
  // The separate window, made, shown and sent to `url` once its start page is in.
  void CreateBrowserFrame(const QString& url);
  // The separate window goes to `url`; a window still loading its start page goes there next.
  void NavigateBrowserWindow(const QString& url);
  void DestroyBrowserFrame();
  // Status text and load progress of either browser go to the status bar.
  void ConnectBrowserStatus(CHtmlFrame* frame);
  void OnBrowserProgress(int percent);
  CHtmlFrame* m_pBrowserFrame = nullptr;
  bool m_bBrowserFrameOnDemand = false;
  QString m_strBrowserFrameFirstUrl;  // waits for the new window's start page
  QString m_statusShowsLink;          // the hovered link the status bar shows, if it shows one
  QString m_strStatusBeforeLink;      // and what it said before

  // Marking and unread reading (main_frame_marking.cpp).
 public:
  // The selected rows' items take `read` (1 read, 0 unread): row pictures, labels and files.
  void MarkSelectedRows(int read);
  // Marks every item of `channels` (record indexes) read, in slices; markingFinished() at the
  // end.
  void MarkChannelsRead(const std::vector<int>& channels);
  // 下一条未读: the next unread row after the selection, else the first unread item of the next
  // channel in tree order that has any; "没有未读的新闻。" when nothing is unread.
  void SelectNextUnread();
  // 只显示未读 is checked.
  bool UnreadOnly() const;
  QMenu* ListMenu() const { return m_pListMenu; }
 signals:
  void markingFinished();

 private:
  void CreateMarkingCommands();
  void OnMarkChannelRead();
  void OnMarkAllRead();
  void MarkThreadLoop();
  void OnChannelMarked(const std::string& url, int all, int unread, const std::string& error);
  // Ends the marking threads; channels not reached yet stay as they are.
  void StopMarking();
  // Saves m_curDoc's own flag changes; the list follows when the file held other items.
  void SaveShownDocument();
  void RepaintRowImages();
  QMenu* m_pListMenu = nullptr;
  std::mutex m_markMutex;  // guards the two below
  std::deque<std::string> m_markUrls;
  bool m_bStopMarking = false;
  std::condition_variable m_markWake;
  std::vector<std::thread> m_markThreads;
  int m_nMarkPending = 0;  // channels marked by the threads whose labels have not followed yet

  // OPML import and export (main_frame_opml.cpp).
 public:
  // Appends the groups and channels of the OPML file to the tree (duplicates by address
  // skipped) and writes config.xml; tells the user what was added, or why nothing was.
  void ImportOpmlFrom(const std::string& path);
  // Writes the tree as OPML 2.0; false (after telling the user) when it could not be written.
  bool ExportOpmlTo(const std::string& path);

 private:
  void OnImportOpml();
  void OnExportOpml();

  // The sync account (main_frame_sync.cpp).
 public:
  // 新建 → 同步账户: the dialog, filled from the profile and the secret store, then
  // ChangeSyncAccount with what was entered.
  void OnSyncAccount();
  // The account of this state folder becomes `account` with `secrets`: the passwords are kept
  // first (nothing else changes when they cannot be), then the account; another server or user
  // turns the old account's channels into local ones. Then a sync. False, after telling the
  // user, when nothing changed.
  bool ChangeSyncAccount(const SyncAccount& account, const SyncSecrets& secrets);
  // Applies a sync's changes to the tree view and writes config.xml; from any thread.
  void ApplySyncedTree(const std::vector<TreeChange>& changes,
                       std::map<int, int>& recordOfFeed) override;

 private:
  void CreateSyncCommands();
  // The step that syncs the account before a worker's channels; null without an account.
  std::unique_ptr<UpdatePrelude> MakeSyncStep();
  // The account's connection, made (its passwords read) when missing or of another account.
  std::shared_ptr<SyncConnection> CurrentSyncConnection(std::string& error);
  // One step; the group node it made, if it made one.
  QTreeWidgetItem* ApplyTreeChange(const TreeChange& change, std::map<int, int>& recordOfFeed);
  // Records just added here: those in the account's group are subscribed on the server too
  // (at the sync this starts).
  void SubscribeIfSynced(const std::vector<int>& added);
  // The groups' names from the top level down to `node`'s group.
  std::vector<std::string> GroupPathOf(const QTreeWidgetItem* node) const;
  // The server unsubscribes the synced channels under `node` (being deleted); false, after
  // telling the user, when the journal could not take it.
  bool RecordUnsubscribes(const QTreeWidgetItem* node);
  // 全部标记为已读 reached the file of `url`: the server marks its feeds read too.
  void RecordChannelsRead(const std::string& url);
  // The reader's one secret store, the feeds' passwords' too (m_passwords opens it).
  SecretStore& Store();

  std::shared_ptr<SyncConnection> m_syncConnection;
  std::unique_ptr<SyncedReadFlagRecorder> m_syncedFlags;

  AppSettings& m_settings;
  Profile& m_profile;
  MessageBox& m_messages;
  // Before m_updates: its workers, joined when it goes, may still ask for passwords.
  std::shared_ptr<FeedPasswordBook> m_passwords;
  UpdateController m_updates;

  CBiSplitterWnd* m_wndSplitter = nullptr;
  CBiSplitterWnd* m_pLeftSplitter = nullptr;
  CBiSplitterWnd* m_pRightSplitter = nullptr;
  CTreeViewEx* m_pTreeView = nullptr;
  QWidget* m_pSearchView = nullptr;
  CGleanpostView* m_pListView = nullptr;
  CHtmlFrame* m_pItemPane = nullptr;
  QToolBar* m_wndToolBar = nullptr;
  QLabel* m_pStatusText = nullptr;
  QProgressBar* m_wndProgress = nullptr;
  QMenu* m_pRecommendMenu = nullptr;
  QMenu* m_pChannelMenu = nullptr;
  std::map<int, QAction*> m_actions;

  FramePlacement m_placement;      // as LoadFrameState found it
  long long m_nConfigTime = 0;     // config.xml's time when it was read
  bool m_bSplitterPinned = false;  // the saved LeftSP holds until the user's first input
  QTimer m_updateTimer;
  QTimer m_treeSaveTimer;  // counts reach config.xml at most a second after they changed
  std::unique_ptr<ChannelTreeFile> m_treeFile;
  QStringList m_startNotices;  // told once the window is up
  bool m_bClosing = false;
  bool m_bClosed = false;
};
