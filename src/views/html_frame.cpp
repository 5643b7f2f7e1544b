#include "views/html_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>

#include "chrome/image_tool_bar.h"
#include "chrome/svg_icons.h"
#include "platform/paths.h"
#include "views/address_combo_box.h"
#include "views/browser_profile.h"
#include "views/html_page.h"
#include "views/html_view_ex.h"

namespace {

struct ButtonText {
  int id;
  const char* prompt;  // status-bar prompt and tooltip
  const char* icon;    // picture in res/icons
};

const ButtonText kButtons[] = {
    {browser_cmd::kBack, "后退", "browser_back"},
    {browser_cmd::kForward, "前进", "browser_forward"},
    {browser_cmd::kRefresh, "刷新", "browser_refresh"},
    {browser_cmd::kStop, "停止", "browser_stop"},
    {browser_cmd::kMaximize, "最大\\最小化", "browser_maximize"},
    {browser_cmd::kPrevItem, "上一条", "browser_prev_item"},
    {browser_cmd::kNextItem, "下一条", "browser_next_item"},
    {browser_cmd::kNextUnread, "下一条未读", "browser_next_unread"},
    {browser_cmd::kPrint, "打印", "browser_print"},
    {browser_cmd::kAddress, "地址", "browser_address"},
};

// Accelerator table 131: the keys the item pane keeps from the windows around it.
const struct {
  int id;
  QKeyCombination keys;
} kPaneAccelerators[] = {
    {browser_cmd::kCopy, Qt::CTRL | Qt::Key_C},  {browser_cmd::kCopy, Qt::CTRL | Qt::Key_Insert},
    {browser_cmd::kPaste, Qt::CTRL | Qt::Key_V}, {browser_cmd::kPaste, Qt::SHIFT | Qt::Key_Insert},
    {browser_cmd::kCut, Qt::CTRL | Qt::Key_X},   {browser_cmd::kCut, Qt::SHIFT | Qt::Key_Delete},
    {browser_cmd::kUndo, Qt::CTRL | Qt::Key_Z},  {browser_cmd::kUndo, Qt::ALT | Qt::Key_Backspace},
};

// The command of table 131 for the key, or 0.
int PaneAccelerator(const QKeyEvent* key) {
  const Qt::KeyboardModifiers modifiers =
      key->modifiers() &
      (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const QKeyCombination pressed(modifiers, static_cast<Qt::Key>(key->key()));
  for (const auto& accelerator : kPaneAccelerators) {
    if (accelerator.keys == pressed) return accelerator.id;
  }
  return 0;
}

}  // namespace

CHtmlFrame::CHtmlFrame(int bStandalone, QWebEngineProfile* profile, QWidget* parent)
    : QMainWindow(parent), m_bStandalone(bStandalone) {
  if (!profile) profile = BrowserProfile();
  CreateActions();
  CreateToolBar();

  m_pView = new CHtmlViewEx(profile, QString::fromStdString(GetPrivateTempDir()), this);
  m_pView->setObjectName(QStringLiteral("browserView"));
  setCentralWidget(m_pView);
  connect(m_pView, &CHtmlViewEx::addressShown, m_wndAddress, &QComboBox::setEditText);
  connect(m_pView, &CHtmlViewEx::statusTextChanged, this, &CHtmlFrame::statusTextChanged);
  connect(m_pView, &CHtmlViewEx::progressChanged, this, &CHtmlFrame::progressChanged);
  connect(m_pView, &CHtmlViewEx::commandStateChanged, this, &CHtmlFrame::UpdateCommandUI);
  connect(m_pView, &QWebEngineView::titleChanged, this, [this](const QString& title) {
    setWindowTitle(title);
    emit titleChanged(title);
  });
  connect(m_pView, &QWebEngineView::printFinished, this, [this] { m_pPrinter.reset(); });
  CHtmlPage* page = m_pView->Page();
  connect(page, &CHtmlPage::addChannelRequested, this, &CHtmlFrame::addChannelRequested);
  connect(page, &CHtmlPage::closeAddressFollowed, this, &CHtmlFrame::OnCloseRequested);
  // Queued: the page is told to close from inside the engine.
  connect(page, &QWebEnginePage::windowCloseRequested, this, &CHtmlFrame::OnCloseRequested,
          Qt::QueuedConnection);
  connect(m_wndAddress, &CAddressComboBox::urlChosen, this, &CHtmlFrame::NavigateUrl);

  // Keys are looked at before any widget or shortcut sees them (the address box's keys, and the
  // pane's accelerators).
  qApp->installEventFilter(this);

  if (m_bStandalone) {
    setWindowTitle(QString());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect work = screen->availableGeometry();
      resize(work.width() * 3 / 4, work.height() * 3 / 4);
    }
  }
  m_pView->OnInitialUpdate();
  UpdateCommandUI();
}

CHtmlFrame::~CHtmlFrame() { qApp->removeEventFilter(this); }

QAction* CHtmlFrame::Action(int command) const {
  const auto found = m_actions.find(command);
  return found == m_actions.end() ? nullptr : found->second;
}

void CHtmlFrame::CreateActions() {
  for (const ButtonText& button : kButtons) {
    auto* action = new QAction(LoadSvgIcon(QStringLiteral(":/icons/%1.svg").arg(button.icon)),
                               QString::fromUtf8(button.prompt), this);
    action->setObjectName(QStringLiteral("cmd%1").arg(button.id));
    action->setData(button.id);
    action->setStatusTip(QString::fromUtf8(button.prompt));
    action->setToolTip(QString::fromUtf8(button.prompt));
    m_actions[button.id] = action;
  }
  Action(browser_cmd::kAddress)->setText(QStringLiteral("地址:"));
  Action(browser_cmd::kMaximize)->setCheckable(true);

  connect(Action(browser_cmd::kBack), &QAction::triggered, this, [this] { m_pView->back(); });
  connect(Action(browser_cmd::kForward), &QAction::triggered, this, [this] { m_pView->forward(); });
  connect(Action(browser_cmd::kRefresh), &QAction::triggered, this, [this] { m_pView->reload(); });
  connect(Action(browser_cmd::kStop), &QAction::triggered, this, [this] { m_pView->stop(); });
  connect(Action(browser_cmd::kMaximize), &QAction::triggered, this, &CHtmlFrame::OnMaximize);
  connect(Action(browser_cmd::kPrevItem), &QAction::triggered, this,
          &CHtmlFrame::prevItemRequested);
  connect(Action(browser_cmd::kNextItem), &QAction::triggered, this,
          &CHtmlFrame::nextItemRequested);
  connect(Action(browser_cmd::kNextUnread), &QAction::triggered, this,
          &CHtmlFrame::nextUnreadRequested);
  connect(Action(browser_cmd::kPrint), &QAction::triggered, this, &CHtmlFrame::OnPrint);
  connect(Action(browser_cmd::kAddress), &QAction::triggered, this, &CHtmlFrame::OnAddressButton);
}

void CHtmlFrame::CreateToolBar() {
  static const ToolBarResource kToolBar135{
      16,
      16,
      {{browser_cmd::kBack, ":/icons/browser_back.svg"},
       {browser_cmd::kForward, ":/icons/browser_forward.svg"},
       {browser_cmd::kRefresh, ":/icons/browser_refresh.svg"},
       {browser_cmd::kStop, ":/icons/browser_stop.svg"},
       {browser_cmd::kMaximize, ":/icons/browser_maximize.svg"},
       {browser_cmd::kPrevItem, ":/icons/browser_prev_item.svg"},
       {browser_cmd::kNextItem, ":/icons/browser_next_item.svg"},
       {browser_cmd::kNextUnread, ":/icons/browser_next_unread.svg"},
       {browser_cmd::kPrint, ":/icons/browser_print.svg"}}};
  // Pictures as toolbar 128 has them: a hot one under the pointer, a grey one when disabled.
  auto* toolBar = new CImageToolBar(QString(), this);
  m_pToolBar = toolBar;
  m_pToolBar->setObjectName(QStringLiteral("toolbar%1").arg(browser_cmd::kToolBar));
  m_pToolBar->setMovable(false);
  m_pToolBar->setFloatable(false);
  m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_pToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  toolBar->LoadImageToolBar(kToolBar135, [this](int id) { return Action(id); });
  m_pToolBar->addSeparator();
  m_pToolBar->addAction(Action(browser_cmd::kAddress));
  if (auto* button =
          qobject_cast<QToolButton*>(m_pToolBar->widgetForAction(Action(browser_cmd::kAddress)))) {
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The picture toolbar sized it as a picture-only button when it was added; "地址:" needs more.
    button->setMaximumWidth(QWIDGETSIZE_MAX);
  }

  // The address box takes the rest of the row.
  m_wndAddress = new CAddressComboBox(m_pToolBar);
  m_wndAddress->setObjectName(QStringLiteral("address%1").arg(browser_cmd::kAddressBoxId));
  m_wndAddress->setToolTip(QStringLiteral("地址"));
  m_wndAddress->setStatusTip(QStringLiteral("地址"));
  QAction* place = m_pToolBar->addWidget(m_wndAddress);
  place->setObjectName(QStringLiteral("cmd%1").arg(browser_cmd::kAddressBox));
  m_actions[browser_cmd::kAddressBox] = place;
  addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

void CHtmlFrame::NavigateUrl(const QString& url) { m_pView->NavigateUrl(url); }

void CHtmlFrame::ActivateWindow() {
  if (!m_bStandalone) return;
  if (isHidden() || isMinimized()) showNormal();
  raise();
  activateWindow();
}

void CHtmlFrame::UpdateCommandUI() {
  Action(browser_cmd::kBack)->setEnabled(m_pView && m_pView->m_bCanGoBack);
  Action(browser_cmd::kForward)->setEnabled(m_pView && m_pView->m_bCanGoForward);
  const bool checked = m_bStandalone ? isMaximized() : (m_pView && m_pView->m_bMaximized);
  Action(browser_cmd::kMaximize)->setChecked(checked);
}

void CHtmlFrame::OnAddressButton() {
  const QString text = m_wndAddress->currentText();
  if (text.isEmpty()) return;
  m_wndAddress->AppendUrl(text);
  NavigateUrl(text);
}

void CHtmlFrame::OnAddressEnter() {
  const QString text = m_wndAddress->currentText();
  if (text.isEmpty()) return;  // nothing to go to; an empty entry would only clutter the list
  m_wndAddress->AppendUrl(text);
  NavigateUrl(text);
}

void CHtmlFrame::OnMaximize() {
  if (m_bStandalone) {
    // The window's own state counts: it may have been restored by other means meanwhile.
    m_pView->m_bMaximized = isMaximized() ? 0 : 1;
    if (m_pView->m_bMaximized) {
      showMaximized();
    } else {
      showNormal();
    }
  } else {
    m_pView->m_bMaximized = m_pView->m_bMaximized ? 0 : 1;
    emit maximizeToggled(m_pView->m_bMaximized != 0);
  }
  UpdateCommandUI();
}

void CHtmlFrame::OnCopy() { m_pView->triggerPageAction(QWebEnginePage::Copy); }

void CHtmlFrame::OnPrint() {
  if (m_pPrinter) return;  // the engine is still printing the last one
  auto printer = std::make_unique<QPrinter>();
  QPrintDialog dialog(printer.get(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  m_pPrinter = std::move(printer);
  m_pView->print(m_pPrinter.get());
}

void CHtmlFrame::OnCloseRequested() {
  if (m_bStandalone) {
    close();  // hides and blanks
    return;
  }
  NavigateUrl(QStringLiteral("about:blank"));
  m_wndAddress->setEditText(QString());
}

void CHtmlFrame::closeEvent(QCloseEvent* event) {
  if (!m_bStandalone) {
    QMainWindow::closeEvent(event);
    return;
  }
  // The separate window lives as long as the program; Close only puts it away.
  event->ignore();
  hide();
  NavigateUrl(QStringLiteral("about:blank"));
}

void CHtmlFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && m_pView) UpdateCommandUI();
}

bool CHtmlFrame::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
    auto* target = qobject_cast<QWidget*>(watched);
    if (target && (target == this || isAncestorOf(target))) return HandleKey(target, event);
  }
  return QMainWindow::eventFilter(watched, event);
}

bool CHtmlFrame::HandleKey(QWidget* target, QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  const QEvent::Type type = event->type();
  if (target == m_wndAddress || m_wndAddress->isAncestorOf(target)) {
    // Every key typed into the box is the box's: no shortcut of any window may take it.
    if (type == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    if (type == QEvent::KeyPress && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      OnAddressEnter();
      return true;
    }
    return false;
  }
  if (m_bStandalone) return false;
  const int command = PaneAccelerator(key);
  if (command == 0) return false;  // goes on to the windows around the pane
  if (type == QEvent::ShortcutOverride) {
    event->accept();  // the pane's own, whatever the main window binds to it
    return true;
  }
  // Inside the page the engine edits itself (copy from the page, paste into its fields).
  if (target == m_pView || m_pView->isAncestorOf(target)) return false;
  if (type == QEvent::KeyPress && command == browser_cmd::kCopy) OnCopy();
  return true;
}
