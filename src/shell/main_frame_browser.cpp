// The main frame's two browsers: the item pane below the item list and the separate browser
// window. Their status text and progress go to the status bar; the pane's maximise button
// collapses the columns around it. The separate window is made the first time a link is opened
// in it: until then the web engine holds no second page.

#include <utility>

#include <QLabel>
#include <QProgressBar>
#include <QWebEngineView>

#include "chrome/svg_icons.h"
#include "platform/qt_text.h"
#include "shell/main_frame.h"
#include "views/html_frame.h"
#include "views/html_view_ex.h"

CHtmlFrame* CMainFrame::CreateItemPane() {
  auto* pane = new CHtmlFrame(0);
  pane->setObjectName(QStringLiteral("itemPane"));
  ConnectBrowserStatus(pane);
  connect(pane, &CHtmlFrame::maximizeToggled, this, &CMainFrame::SetItemPaneMaximized);
  return pane;
}

void CMainFrame::ConnectBrowsers() {
  SetBrowsers(m_pItemPane, nullptr);
  m_bBrowserFrameOnDemand = true;
  ConnectBrowserCommands(m_pItemPane);
}

void CMainFrame::ConnectBrowserCommands(CHtmlFrame* frame) {
  connect(frame, &CHtmlFrame::prevItemRequested, this, [this, frame] { SelectPrevItem(frame); });
  connect(frame, &CHtmlFrame::nextItemRequested, this, [this, frame] { SelectNextItem(frame); });
  connect(frame, &CHtmlFrame::nextUnreadRequested, this, &CMainFrame::SelectNextUnread);
  // A followed link ending in ".xml" offers the subscription (the frame queues the signal, so
  // the wizard never runs inside the engine's navigation callback).
  connect(frame, &CHtmlFrame::addChannelRequested, this,
          [this](const QString& address) { AddChannel(FromQString(address)); });
}

void CMainFrame::CreateBrowserFrame(const QString& url) {
  m_pBrowserFrame = new CHtmlFrame(1);
  m_pBrowserFrame->setObjectName(QStringLiteral("browserFrame"));
  m_pBrowserFrame->setWindowIcon(LoadSvgIcon(QStringLiteral(":/icons/gleanpost.svg")));
  ConnectBrowserStatus(m_pBrowserFrame);
  ConnectBrowserCommands(m_pBrowserFrame);
  m_pWindowBrowser = m_pBrowserFrame;
  // The window begins on its start page, as it did when it was made with the main window, so
  // 后退 leads there; the address follows once that page is in.
  m_strBrowserFrameFirstUrl = url;
  connect(
      m_pBrowserFrame->GetActiveView(), &QWebEngineView::loadFinished, this,
      [this] {
        const QString first = std::exchange(m_strBrowserFrameFirstUrl, QString());
        if (!first.isEmpty() && m_pBrowserFrame) m_pBrowserFrame->NavigateUrl(first);
      },
      Qt::SingleShotConnection);
  m_pBrowserFrame->ActivateWindow();
}

void CMainFrame::NavigateBrowserWindow(const QString& url) {
  if (!m_strBrowserFrameFirstUrl.isEmpty()) {
    m_strBrowserFrameFirstUrl = url;
    return;
  }
  if (m_pWindowBrowser) m_pWindowBrowser->NavigateUrl(url);
}

void CMainFrame::DestroyBrowserFrame() {
  if (m_pWindowBrowser == m_pBrowserFrame) m_pWindowBrowser = nullptr;
  delete m_pBrowserFrame;
  m_pBrowserFrame = nullptr;
  m_strBrowserFrameFirstUrl.clear();
}

void CMainFrame::ConnectBrowserStatus(CHtmlFrame* frame) {
  // A link hovered shows its address; leaving it puts back what the status bar said before
  // (a channel's counts, or the idle text), never nothing. The engine also says "no link" when a
  // page loads, and something else may have been said while the link was shown (an update that
  // failed, a save that could not be made): neither is wiped out.
  connect(frame, &CHtmlFrame::statusTextChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) {
      if (m_statusShowsLink.isEmpty())
        m_strStatusBeforeLink = m_pStatusText ? m_pStatusText->text() : QString();
      m_statusShowsLink = text;
      SetStatusText(text);
      return;
    }
    if (m_statusShowsLink.isEmpty()) return;  // no link was shown: the status bar keeps its text
    const bool stillTheLink = m_pStatusText && m_pStatusText->text() == m_statusShowsLink;
    m_statusShowsLink.clear();
    if (stillTheLink)
      SetStatusText(m_strStatusBeforeLink.isEmpty() ? QStringLiteral("就绪")
                                                    : m_strStatusBeforeLink);
  });
  connect(frame, &CHtmlFrame::progressChanged, this, &CMainFrame::OnBrowserProgress);
}

void CMainFrame::OnBrowserProgress(int percent) {
  if (!m_wndProgress) return;
  if (percent < 0) {
    m_wndProgress->hide();
    return;
  }
  if (m_wndProgress->isHidden()) {
    PlaceProgressBar();
    m_wndProgress->show();
  }
  m_wndProgress->setValue(percent);
}
