#include "views/html_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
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
#include "views/navigation_rules.h"
#include "views/start_page_view.h"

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
  CreateActions();
  CreateToolBar();

  m_pProfile = profile;
  m_pStack = new QStackedWidget(this);
  setCentralWidget(m_pStack);
  // The separate window is made only to show a link, so its engine is needed at once; the
  // pane draws its start page itself and starts the engine for the first page it shows.
  if (m_bStandalone) CreateView();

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
  if (m_pView) {
    m_pView->OnInitialUpdate();
  } else {
    ShowStartPage();
  }
  UpdateCommandUI();
}

CHtmlViewEx* CHtmlFrame::GetActiveView() {
  if (!m_pView) CreateView();
  return m_pView;
}

bool CHtmlFrame::IsStartPageShown() const {
  return m_pStartPage && m_pStack->currentWidget() == m_pStartPage;
}

void CHtmlFrame::CreateView() {
  QWebEngineProfile* profile = m_pProfile ? m_pProfile : BrowserProfile();
  // The start page drawn before the engine stays one step back from the first page.
  m_bStartPageBehind = m_pStartPage != nullptr;
  m_pView = new CHtmlViewEx(profile, QString::fromStdString(GetPrivateTempDir()), this);
  m_pView->setObjectName(QStringLiteral("browserView"));
  m_pStack->addWidget(m_pView);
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
}

void CHtmlFrame::ShowStartPage() {
  if (!m_pStartPage) {
    m_pStartPage = new CStartPageView(this);
    m_pStartPage->setObjectName(QStringLiteral("startPage"));
    connect(m_pStartPage, &CStartPageView::linkFollowed, this, &CHtmlFrame::OnStartPageLink);
    connect(m_pStartPage, &CStartPageView::linkHovered, this, &CHtmlFrame::statusTextChanged);
    m_pStack->addWidget(m_pStartPage);
    // The page is read from the own folder's copy, as the engine would load it.
    const std::string source = CHtmlViewEx::StartPageSource();
    const std::string ownFolder = GetPrivateTempDir();
    const std::string copy = ownFolder.empty() ? std::string() : ownFolder + "intro.html";
    const bool copied = !copy.empty() && CHtmlViewEx::UpdateStartPageCopy(source, copy);
    m_pStartPage->ShowPage(QString::fromStdString(copied ? copy : source));
  }
  m_pStack->setCurrentWidget(m_pStartPage);
  m_wndAddress->setEditText(QString());
  setWindowTitle(m_pStartPage->Title());
  emit titleChanged(m_pStartPage->Title());
  UpdateCommandUI();
}

void CHtmlFrame::ShowView() {
  if (m_pStack->currentWidget() == m_pView) return;
  const bool hadFocus = m_pStartPage && m_pStartPage->hasFocus();
  m_pStack->setCurrentWidget(m_pView);
  if (hadFocus) m_pView->setFocus();
  const QString location = m_pView->url().toString();
  m_wndAddress->setEditText(location.startsWith(QLatin1String("http://")) ? location : QString());
  setWindowTitle(m_pView->title());
  emit titleChanged(m_pView->title());
  UpdateCommandUI();
}

void CHtmlFrame::OnStartPageLink(const QUrl& url) {
  // Decided as the engine decides a link clicked in a page of ours (html_page.h): the rules of
  // a link, not of an address the user typed, so it reaches no other local file.
  const QString ownFolder = QString::fromStdString(GetPrivateTempDir());
  switch (ClassifyNavigation(url, false, ownFolder)) {
    case NavigationVerdict::kCloseWindow:
      QTimer::singleShot(0, this, &CHtmlFrame::OnCloseRequested);
      return;
    case NavigationVerdict::kAddChannel: {
      const QString lower = LowerAddress(url);
      QTimer::singleShot(0, this, [this, lower] { emit addChannelRequested(lower); });
      return;
    }
    case NavigationVerdict::kRefuse:
      return;
    case NavigationVerdict::kLocalPage:
    case NavigationVerdict::kWebPage:
      NavigateUrl(url.toString());
      return;
  }
}

void CHtmlFrame::OnBack() {
  if (IsStartPageShown() || !m_pView) return;
  if (m_pView->m_bCanGoBack) {
    m_pView->back();
  } else if (m_bStartPageBehind) {
    ShowStartPage();
  }
}

void CHtmlFrame::OnForward() {
  if (IsStartPageShown()) {
    if (m_pView) ShowView();
    return;
  }
  if (m_pView) m_pView->forward();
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

  connect(Action(browser_cmd::kBack), &QAction::triggered, this, &CHtmlFrame::OnBack);
  connect(Action(browser_cmd::kForward), &QAction::triggered, this, &CHtmlFrame::OnForward);
  connect(Action(browser_cmd::kRefresh), &QAction::triggered, this, [this] {
    if (m_pView && !IsStartPageShown()) m_pView->reload();
  });
  connect(Action(browser_cmd::kStop), &QAction::triggered, this, [this] {
    if (m_pView && !IsStartPageShown()) m_pView->stop();
  });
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

void CHtmlFrame::NavigateUrl(const QString& url) {
  GetActiveView();
  ShowView();
  m_pView->NavigateUrl(url);
}

void CHtmlFrame::ActivateWindow() {
  if (!m_bStandalone) return;
  if (isHidden() || isMinimized()) showNormal();
  raise();
  activateWindow();
}

void CHtmlFrame::UpdateCommandUI() {
  const bool startShown = IsStartPageShown();
  Action(browser_cmd::kBack)
      ->setEnabled(!startShown && m_pView && (m_pView->m_bCanGoBack || m_bStartPageBehind));
  Action(browser_cmd::kForward)
      ->setEnabled(startShown ? m_pView != nullptr : m_pView && m_pView->m_bCanGoForward);
  const bool checked = m_bStandalone ? isMaximized() : m_bMaximized != 0;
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
    m_bMaximized = isMaximized() ? 0 : 1;
    if (m_bMaximized) {
      showMaximized();
    } else {
      showNormal();
    }
  } else {
    m_bMaximized = m_bMaximized ? 0 : 1;
    emit maximizeToggled(m_bMaximized != 0);
  }
  UpdateCommandUI();
}

void CHtmlFrame::OnCopy() {
  if (IsStartPageShown()) {
    m_pStartPage->copy();
  } else if (m_pView) {
    m_pView->triggerPageAction(QWebEnginePage::Copy);
  }
}

void CHtmlFrame::OnPrint() {
  if (m_pPrinter) return;  // the engine is still printing the last one
  auto printer = std::make_unique<QPrinter>();
  QPrintDialog dialog(printer.get(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (IsStartPageShown() || !m_pView) {
    m_pStartPage->document()->print(printer.get());
    return;
  }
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
  if (event->type() == QEvent::WindowStateChange && m_pStack) UpdateCommandUI();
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
  // Inside the page the engine edits itself (copy from the page, paste into its fields); the
  // start page copies its own selection.
  for (QWidget* page : {static_cast<QWidget*>(m_pView), static_cast<QWidget*>(m_pStartPage)}) {
    if (page && (target == page || page->isAncestorOf(target))) return false;
  }
  if (type == QEvent::KeyPress && command == browser_cmd::kCopy) OnCopy();
  return true;
}
