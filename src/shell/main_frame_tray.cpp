// The notification-area icon and the new-item notifier: minimising hides the window behind
// the icon (only where a notification area exists, so the window is never out of reach), the
// icon's clicks and a second start bring it back, and new items go to the notifier.

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWindowStateChangeEvent>

#include "platform/command_ids.h"
#include "platform/qt_text.h"
#include "shell/main_frame.h"
#include "views/tree_view_ex.h"

namespace {

constexpr int kTrayPollMs = 2000;

QString TrayTip() { return QStringLiteral("砾舟RSS阅读器"); }

}  // namespace

void CMainFrame::CreateTrayAndNotifier() {
  if (!m_trayAvailable) m_trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
  m_bTrayAvailable = m_trayAvailable();
  m_pNewsTip = std::make_unique<CNewsTipDlg>(m_pTreeView->m_entries, m_settings);
  // A title clicked in the pop-up opens in the separate browser window (http and https only).
  connect(m_pNewsTip.get(), &CNewsTipDlg::openItemRequested, this,
          [this](const QString& link) { OpenInBrowserWindow(FromQString(link)); });
  // Qt tells of no notification area that appears or goes, so look now and then.
  m_trayPollTimer.setInterval(kTrayPollMs);
  connect(&m_trayPollTimer, &QTimer::timeout, this, &CMainFrame::PollTray);
  m_trayPollTimer.start();
}

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) NoteShownState(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized() || m_bClosing) return;
  if (!isVisible()) return;                            // ShowWithPlacement decides for a start
  if (!m_trayAvailable || !m_trayAvailable()) return;  // an ordinary minimise
  // Hidden once the minimise itself is done with.
  QMetaObject::invokeMethod(this, &CMainFrame::HideToTray, Qt::QueuedConnection);
}

void CMainFrame::NoteShownState(QEvent* event) {
  const Qt::WindowStates now = windowState();
  if (!(now & Qt::WindowMinimized)) {
    m_nShownStatus = (now & Qt::WindowMaximized) ? 3 : 1;
    return;
  }
  // Minimised: Qt keeps the maximised bit, and the old state says what was shown before.
  const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
  if (!(before & Qt::WindowMinimized))
    m_nShownStatus = ((now | before) & Qt::WindowMaximized) ? 3 : 1;
}

void CMainFrame::HideToTray() {
  if (!isMinimized() || isHidden()) return;  // restored, or hidden, meanwhile
  hide();
  m_bHiddenInTray = true;
  AddTrayIcon();
}

void CMainFrame::AddTrayIcon() { m_trayIcon.AddIcon(this, WM_TRAYNOTIFY, TrayTip(), windowIcon()); }

void CMainFrame::LeaveTray() {
  m_bHiddenInTray = false;
  m_trayIcon.RemoveIcon();
}

void CMainFrame::PollTray() {
  const bool available = m_trayAvailable && m_trayAvailable();
  if (available == m_bTrayAvailable) return;
  m_bTrayAvailable = available;
  if (available) {
    // Whether or not the window is hidden, as with a re-created taskbar.
    if (m_trayIcon.HasValues()) AddTrayIcon();
  } else if (m_bHiddenInTray) {
    OnRestoreWindow();  // nothing else could bring it back
  }
}

void CMainFrame::OnTrayMenu() {
  if (!m_pTrayMenu) {
    m_pTrayMenu = new QMenu(this);
    m_pTrayMenu->setObjectName(QStringLiteral("trayMenu155"));
    m_pTrayMenu->addActions(
        {Action(cmd::kRestoreWindow), Action(cmd::kAppAbout), Action(cmd::kAppExit)});
  }
  if (isVisible()) {
    raise();
    activateWindow();
  }
  m_pTrayMenu->popup(QCursor::pos());
}

void CMainFrame::OnNewItems(std::unique_ptr<RssItemArray> items, intptr_t index) {
  if (!items || items->empty() || !m_pNewsTip || m_bClosing) return;
  m_pNewsTip->AddNews(*items, static_cast<int>(index));
}
