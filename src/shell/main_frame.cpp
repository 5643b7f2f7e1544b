#include "shell/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>

#include "chrome/bi_splitter_wnd.h"
#include "chrome/message_box.h"
#include "chrome/svg_icons.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "shell/feed_password_book.h"
#include "store/channel_counts.h"
#include "store/channel_tree.h"
#include "store/channel_tree_file.h"
#include "store/read_flag_save.h"
#include "sync/sync_connection.h"
#include "sync/synced_read_flag_recorder.h"
#include "views/gleanpost_view.h"
#include "views/html_frame.h"
#include "views/tree_view_ex.h"

namespace {

// Splitter styles and pane flags of the layout.
constexpr int kOuterStyle = 0x25;  // side by side, the left column keeps its width, 3-D borders
constexpr int kLeftStyle = 0x2A;   // one above the other, the search form keeps its height
constexpr int kRightStyle = 0x32;  // one above the other, the bar keeps its proportional place
constexpr int kColumnPaneFlags = 0x441;
constexpr int kTreePaneFlags = 0x41;
constexpr int kSearchPaneFlags = 0x255;
constexpr int kBarWidth = 6;
constexpr int kProgressWidth = 300;
constexpr int kTreeSaveDelayMs = 1000;

}  // namespace

CMainFrame::CMainFrame(AppSettings& settings, Profile& profile, MessageBox& messages,
                       QWidget* parent)
    : QMainWindow(parent),
      m_settings(settings),
      m_profile(profile),
      m_messages(messages),
      m_passwords(std::make_shared<FeedPasswordBook>()),
      m_updates(*this) {
  m_updates.SetPasswordSource(m_passwords);
  setObjectName(QStringLiteral("KavGleanpostMainWndClsName"));
  setWindowTitle(QStringLiteral("砾舟RSS阅读器"));
  setWindowIcon(LoadSvgIcon(QStringLiteral(":/icons/gleanpost.svg")));
  m_treeSaveTimer.setSingleShot(true);
  m_treeSaveTimer.setInterval(kTreeSaveDelayMs);
  connect(&m_treeSaveTimer, &QTimer::timeout, this, &CMainFrame::SaveTreeNow);
}

CMainFrame::~CMainFrame() {
  // Destroyed without the close handling (a failed start, a test): nothing is saved, and the
  // commands must not be re-evaluated while the widgets go away.
  disconnect(qApp, nullptr, this, nullptr);
  m_bClosing = m_bClosed = true;
  DestroyBrowserFrame();
  // The slots' destructors join their workers, whose messages need this thread: stop them
  // while messages are still delivered.
  StopWorkers();
  StopMarking();
  StopRecommendRefresh();
}

bool CMainFrame::Create() {
  if (!OnCreateClient()) return false;
  CreateActions();
  ConnectReading();
  CreateMenus();
  if (!CreateToolBar()) return false;
  CreateStatusBar();
  CreateTrayAndNotifier();
  RebuildRecommendMenu(true);
  ConnectBrowsers();
  PlaceSplitters();
  m_pTreeView->setFocus();

  if (m_settings.m_bUpdateAll != 0) {
    m_updates.StartAutoUpdateAll(m_pTreeView->m_entries, m_curDoc);
  }
  m_updateTimer.setInterval(kUpdateTimerMilliseconds);
  connect(&m_updateTimer, &QTimer::timeout, this, [this] { OnTimer(kUpdateTimerId); });
  m_updateTimer.start();
  UpdateCommandUI();
  // Told once the window is up.
  if (!m_startNotices.isEmpty()) QTimer::singleShot(0, this, &CMainFrame::ShowStartNotices);
  return true;
}

bool CMainFrame::OnCreateClient() {
  m_wndSplitter = new CBiSplitterWnd;
  if (!m_wndSplitter->Create(this, kOuterStyle, cmd::kFirstPaneId)) return false;
  m_pLeftSplitter = m_wndSplitter->CreateNestedSplitter(0, kLeftStyle);
  m_pRightSplitter = m_wndSplitter->CreateNestedSplitter(1, kRightStyle);
  if (!m_pLeftSplitter || !m_pRightSplitter) return false;
  m_wndSplitter->SetPane(0, kColumnPaneFlags, QString(), m_pLeftSplitter);
  m_wndSplitter->SetPane(1, 0, QString(), m_pRightSplitter);

  m_pTreeView = new CTreeViewEx(m_messages);
  m_pTreeView->setObjectName(QStringLiteral("tree"));
  m_pLeftSplitter->SetPane(0, kTreePaneFlags, QString(), m_pTreeView);
  m_pSearchView = CreateSearchView();
  m_pLeftSplitter->SetPane(1, kSearchPaneFlags, QStringLiteral("搜索"), m_pSearchView);
  m_pLeftSplitter->HidePane(1);
  m_pListView = CreateListView();
  m_pRightSplitter->SetPane(0, kColumnPaneFlags, QString(), m_pListView);
  m_pItemPane = CreateItemPane();
  m_pRightSplitter->SetPane(1, 0, QString(), m_pItemPane);
  setCentralWidget(m_wndSplitter);
  m_wndSplitter->show();

  EnsureDirectory(GetDataDir());
  ExchangeConfig(false);

  m_pTreeView->SetImages({LoadSvgIcon(QStringLiteral(":/icons/tree_folder_open.svg")),
                          LoadSvgIcon(QStringLiteral(":/icons/tree_folder_closed.svg")),
                          LoadSvgIcon(QStringLiteral(":/icons/tree_channel.svg")),
                          LoadSvgIcon(QStringLiteral(":/icons/tree_updating.svg"))});
  // A rename of the shown channel reaches its status text. A rename or a move is written
  // before the next event is handled, so a kill right after it loses nothing (and a write that
  // fails has the last word in the status bar).
  connect(m_pTreeView, &CTreeViewEx::treeChanged, this, [this] {
    const int value = CTreeViewEx::ItemValue(SelectedNode());
    if (value >= 0 && !m_bSearchResults) ShowChannelStatus(value);
  });
  connect(m_pTreeView, &CTreeViewEx::treeChanged, this, &CMainFrame::SaveTreeNow);
  connect(m_pTreeView, &CTreeViewEx::selectionChangedFrom, this, [this] { UpdateCommandUI(); });
  connect(m_pTreeView, &CTreeViewEx::contextMenuAboutToShow, this, &CMainFrame::UpdateCommandUI);

  return true;
}

void CMainFrame::PlaceSplitters() {
  // The positions are meant for the size the window comes up at (the right column's splitter
  // scales with its height), so the frame takes that size, and lays out, first.
  QRect initial;
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    initial = primary->availableGeometry();
  if (m_placement.hasGeometry && m_placement.showCommand != 3)
    initial = QRect(m_placement.x, m_placement.y, m_placement.width, m_placement.height);
  if (initial.isValid()) setGeometry(initial);
  layout()->activate();
  m_wndSplitter->SetBarWidth(kBarWidth);
  m_pLeftSplitter->SetBarWidth(kBarWidth);
  m_pRightSplitter->SetBarWidth(kBarWidth);
  m_wndSplitter->SetPosition(m_nRightSP);
  m_pRightSplitter->SetPosition(m_nLeftSP);
  // The right column's bar keeps its proportional place when the window is resized, but the
  // resizes of coming up (shown, maximised, framed by the window manager) are no user's: until
  // the user first touches the window the bar stays exactly where it was saved.
  m_bSplitterPinned = true;
  m_pRightSplitter->installEventFilter(this);
  qApp->installEventFilter(this);
}

void CMainFrame::ExchangeConfig(bool bSave) {
  if (!bSave) {
    m_settings.ReadSettings(m_profile);
    m_pListView->SetSortState(m_settings.m_nListColumn, m_settings.m_bListAsc);
    m_nConfigTime = FileTime(ChannelTreePath());
    OpenTreeFile();
    MendCounts();  // the command-line tool may have changed files while no reader ran
    return;
  }
  SaveReadFlags(m_curDoc);  // the error text is not shown at close
  MendCounts();  // and while this one ran: its close must not write their old counts back
  CopySortStateToSettings();
  m_settings.WriteSettings(m_profile);
  SaveFrameState();
  SaveTreeNow();
}

FramePlacement CMainFrame::LoadFrameState() {
  ScreenGeometry screen;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    const QRect work = primary->availableGeometry();
    screen.workLeft = work.left();
    screen.workTop = work.top();
    screen.screenWidth = primary->geometry().width();
    screen.screenHeight = primary->geometry().height();
  }
  const int icon = style()->pixelMetric(QStyle::PM_LargeIconSize);
  screen.iconWidth = screen.iconHeight = icon > 0 ? icon : 32;
  const StoredFrameValues stored = ReadFrameValues(m_profile);
  FramePlacement placement = ::LoadFrameState(stored, screen);
  // The time column's first width was made for a smaller font than ours: it grows to show a
  // whole date such as "2026/12/21 10:00". A width the user left is kept as it is.
  if (stored.col[2] == -1) {
    const int needed = fontMetrics().horizontalAdvance(QStringLiteral("2026/12/21 10:00")) + 16;
    if (needed > placement.col[2]) placement.col[2] = needed;
  }
  m_placement = placement;
  m_nRightSP = placement.rightSP;
  m_nLeftSP = placement.leftSP;
  for (int i = 0; i < 4; ++i)
    m_nColWidth[i] = placement.col[i];
  return placement;
}

void CMainFrame::ShowWithPlacement(const FramePlacement& placement) {
  if (placement.hasGeometry)
    setGeometry(placement.x, placement.y, placement.width, placement.height);
  switch (placement.showCommand) {
    case 1:
      m_nShownStatus = 1;
      show();
      break;
    case 2:
      // A window that comes up minimised must stay within reach: behind the tray icon where
      // a notification area holds it, shown normally where none does (a window manager
      // without a taskbar would otherwise leave nothing on screen).
      m_nShownStatus = 1;
      show();
      if (m_trayAvailable && m_trayAvailable()) {
        showMinimized();
        HideToTray();
      }
      return;
    default:
      m_nShownStatus = 3;
      showMaximized();
      break;
  }
  raise();
  activateWindow();
}

void CMainFrame::SaveFrameState() {
  FrameStateToSave state;
  // Hidden in the tray or minimised, the window saves how it was shown before, so the next
  // start shows it.
  const bool shown = isVisible() && !isMinimized() && !m_bHiddenInTray;
  state.status = shown ? (isMaximized() ? 3 : 1) : m_nShownStatus;
  QRect work;
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    work = primary->availableGeometry();
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  state.left = normal.left() - work.left();
  state.top = normal.top() - work.top();
  state.right = state.left + normal.width();
  state.bottom = state.top + normal.height();
  state.rightSP = m_wndSplitter ? m_wndSplitter->GetPosition() : m_nRightSP;
  state.leftSP = m_pRightSplitter ? m_pRightSplitter->GetPosition() : m_nLeftSP;
  for (int i = 0; i < 4; ++i)
    state.col[i] = m_nColWidth[i];
  WriteFrameValues(m_profile, state);
}

void CMainFrame::SetItemPaneMaximized(bool bMaximized) {
  if (m_wndSplitter->IsPaneCollapsed(0) != bMaximized) m_wndSplitter->ToggleCollapse(0);
  if (m_pRightSplitter->IsPaneCollapsed(0) != bMaximized) m_pRightSplitter->ToggleCollapse(0);
}

void CMainFrame::MendCounts() {
  const std::vector<int> changed = MendStaleCounts(m_pTreeView->m_entries, m_nConfigTime);
  for (int index : changed)
    m_pTreeView->RelabelChannel(index);
  if (!changed.empty()) ScheduleTreeSave();
}

void CMainFrame::SetStatusText(const QString& text) {
  if (!m_pStatusText) return;
  statusBar()->clearMessage();
  m_pStatusText->setText(text);
}

void CMainFrame::PlaceProgressBar() {
  if (!m_wndProgress || !m_pStatusText) return;
  const QRect pane = m_pStatusText->geometry();
  const int width = pane.width() < kProgressWidth ? pane.width() : kProgressWidth;
  m_wndProgress->setGeometry(pane.right() + 1 - width, pane.top(), width, pane.height());
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (m_bSplitterPinned) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel) {
      m_bSplitterPinned = true;
      qApp->removeEventFilter(this);
    } else if (watched == m_pRightSplitter && type == QEvent::Resize) {
      m_pRightSplitter->SetPosition(m_nLeftSP);  // taken as the place for the new size
    }
  }
  if (watched == m_pStatusText &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    PlaceProgressBar();
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::StopWorkers() {
  m_updates.RequestStop();
  if (m_syncConnection) m_syncConnection->Cancel();  // a request under way ends now
  // The workers block on each message until this thread has handled it, so keep delivering.
  while (m_updates.AnyBusy()) {
    if (QThread::currentThread() == thread())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  m_updates.m_hUpdateThread.Join();
  m_updates.m_hAutoUpdateThread.Join();
}

void CMainFrame::SaveAndClose() { close(); }

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (m_bClosing && !m_bClosed) {
    event->ignore();  // a second request while the first is still saving
    return;
  }
  if (!m_bClosed) {
    m_bClosing = true;
    UpdateCommandUI();  // every command is off while the workers finish
    StopWorkers();
    StopMarking();
    ExchangeConfig(true);
    DestroyBrowserFrame();
    m_bClosed = true;
  }
  event->accept();
  emit closed();
}
