// The frame's commands: one QAction per command number, shared by menu 128, toolbar 128, the
// channel context menu and the accelerators, with one enabling function for all of them.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "chrome/bi_splitter_wnd.h"
#include "chrome/image_tool_bar.h"
#include "chrome/menu_images.h"
#include "chrome/svg_icons.h"
#include "platform/command_ids.h"
#include "shell/main_frame.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

namespace {

struct CommandText {
  int id;
  const char* text;    // the menu text, with its mnemonic and the key after a tab
  const char* prompt;  // status-bar prompt, tooltip and toolbar label
  const char* icon;    // picture in res/icons, or null
};

const CommandText kCommands[] = {
    {cmd::kAddChannel, "添加频道(&C)\tF5", "添加频道", "toolbar_add_channel"},
    {cmd::kNewGroup, "新增频道组(&F)\tF6", "新增频道组", "toolbar_new_group"},
    {cmd::kAppExit, "退出(&X)", "退出程序", nullptr},
    {cmd::kImportOpml, "导入OPML(&I)...", "从OPML文件导入频道", nullptr},
    {cmd::kExportOpml, "导出OPML(&E)...", "把频道导出为OPML文件", nullptr},
    {cmd::kSyncAccount, "同步账户(&S)...", "与Tiny Tiny RSS服务器同步订阅和已读标记", nullptr},
    {cmd::kUpdateAll, "全部更新(&U)", "全部更新", "toolbar_update_all"},
    {cmd::kUpdateChannel, "更新(&U)", "更新", "toolbar_update_channel"},
    {cmd::kChannelProperties, "频道属性(&A)...", "频道属性", "toolbar_properties"},
    {cmd::kDelete, "删除(&D)", "删除", "toolbar_delete"},
    {cmd::kToggleSearch, "搜索(&F)\tF3", "搜索", "toolbar_search"},
    {cmd::kRename, "重命名(&R)\tF2", "重命名", nullptr},
    {cmd::kClearChannel, "清除频道内容(&L)", "清除频道内容", nullptr},
    {cmd::kSortByState, "阅读状态", "按\"阅读状态\"列排序", nullptr},
    {cmd::kSortByTitle, "标题", "按\"标题\"列排序", nullptr},
    {cmd::kSortByTime, "发布时间", "按\"分布时间\"列排序", nullptr},
    {cmd::kSortByAuthor, "作者", "按\"作者\"列排序", nullptr},
    {cmd::kSortAsc, "升序(&A)", "按升序为所选列排序", nullptr},
    {cmd::kSortDesc, "降序(&D)", "", nullptr},
    {cmd::kViewToolbar, "工具栏(&T)", "显示或隐藏工具栏", nullptr},
    {cmd::kViewStatusBar, "状态栏(&S)", "显示或隐藏状态栏", nullptr},
    {cmd::kHelp, "帮助(&P)", "帮助", "toolbar_help"},
    {cmd::kAppAbout, "关于砾舟RSS阅读器(&A)...", "显示程序信息、版本号和版权", nullptr},
    {cmd::kRecommend, "精彩推荐", "精彩推荐", "toolbar_recommend"},
    {cmd::kSettings, "设置", "设置", "toolbar_settings"},
    {cmd::kRestoreWindow, "恢复窗口(&R)", "恢复窗口", nullptr},
    {cmd::kMarkRead, "标记为已读(&R)", "把选中的新闻标记为已读", nullptr},
    {cmd::kMarkUnread, "标记为未读(&U)", "把选中的新闻标记为未读", nullptr},
    {cmd::kOpenInBrowser, "在浏览器窗口中打开(&O)", "在浏览器窗口中打开新闻的链接", nullptr},
    {cmd::kMarkChannelRead, "全部标记为已读(&K)", "把选中频道或频道组的新闻全部标记为已读",
     nullptr},
    {cmd::kMarkAllRead, "全部标记为已读(&K)", "把所有频道的新闻全部标记为已读", nullptr},
    {cmd::kNextUnread, "下一条未读(&N)", "下一条未读的新闻", nullptr},
    {cmd::kUnreadOnly, "只显示未读(&W)", "新闻列表只显示未读的新闻", nullptr},
    {cmd::kFileNew, "", "", nullptr},
    {cmd::kFileOpen, "", "", nullptr},
    {cmd::kFileSave, "", "", nullptr},
    {cmd::kEditCopy, "", "", nullptr},
    {cmd::kEditCut, "", "", nullptr},
    {cmd::kEditPaste, "", "", nullptr},
    {cmd::kEditUndo, "", "", nullptr},
};

// Accelerator table 128 (F2, F3, F5 and F6 come from the menu texts).
const struct {
  int id;
  QKeyCombination keys;
} kAccelerators[] = {
    {cmd::kEditCopy, Qt::CTRL | Qt::Key_C},  {cmd::kEditCopy, Qt::CTRL | Qt::Key_Insert},
    {cmd::kEditCut, Qt::CTRL | Qt::Key_X},   {cmd::kEditCut, Qt::SHIFT | Qt::Key_Delete},
    {cmd::kEditPaste, Qt::CTRL | Qt::Key_V}, {cmd::kEditPaste, Qt::SHIFT | Qt::Key_Insert},
    {cmd::kEditUndo, Qt::CTRL | Qt::Key_Z},  {cmd::kEditUndo, Qt::ALT | Qt::Key_Backspace},
    {cmd::kFileNew, Qt::CTRL | Qt::Key_N},   {cmd::kFileOpen, Qt::CTRL | Qt::Key_O},
    {cmd::kFileSave, Qt::CTRL | Qt::Key_S},
};

// The part of a menu text before the tab, and the key after it.
QString MenuLabel(const char* text) {
  return QString::fromUtf8(text).section(QLatin1Char('\t'), 0, 0);
}
QString MenuKey(const char* text) { return QString::fromUtf8(text).section(QLatin1Char('\t'), 1); }

}  // namespace

QAction* CMainFrame::Action(int command) const {
  const auto found = m_actions.find(command);
  return found == m_actions.end() ? nullptr : found->second;
}

void CMainFrame::CreateActions() {
  for (const CommandText& command : kCommands) {
    auto* action = new QAction(MenuLabel(command.text), this);
    action->setObjectName(QStringLiteral("cmd%1").arg(command.id));
    action->setData(command.id);
    const QString key = MenuKey(command.text);
    if (!key.isEmpty()) {
      action->setShortcut(QKeySequence(key));
      action->setShortcutContext(Qt::WindowShortcut);
    }
    action->setStatusTip(QString::fromUtf8(command.prompt));
    action->setToolTip(QString::fromUtf8(command.prompt));
    if (command.icon) {
      action->setIcon(LoadSvgIcon(QStringLiteral(":/icons/%1.svg").arg(command.icon)));
      action->setIconText(QString::fromUtf8(command.prompt));  // the toolbar's label
    }
    m_actions[command.id] = action;
    addAction(action);  // so its keys work whether or not a menu shows it
  }
  for (const auto& accelerator : kAccelerators) {
    QAction* action = Action(accelerator.id);
    QList<QKeySequence> keys = action->shortcuts();
    keys.append(QKeySequence(accelerator.keys));
    action->setShortcuts(keys);
  }

  connect(Action(cmd::kAppExit), &QAction::triggered, this, &CMainFrame::SaveAndClose);
  connect(Action(cmd::kUpdateAll), &QAction::triggered, this, &CMainFrame::OnUpdateAll);
  connect(Action(cmd::kUpdateChannel), &QAction::triggered, this, &CMainFrame::OnUpdateChannel);
  connect(Action(cmd::kRename), &QAction::triggered, this, &CMainFrame::OnRename);
  connect(Action(cmd::kImportOpml), &QAction::triggered, this, &CMainFrame::OnImportOpml);
  connect(Action(cmd::kExportOpml), &QAction::triggered, this, &CMainFrame::OnExportOpml);
  connect(Action(cmd::kRestoreWindow), &QAction::triggered, this, &CMainFrame::OnRestoreWindow);
  CreateChannelCommands();
  CreateMarkingCommands();
  CreateSyncCommands();
  connect(Action(cmd::kToggleSearch), &QAction::triggered, this, &CMainFrame::ToggleSearchPane);

  // The list's sort order: column and direction, each a radio group (the list applies it).
  auto* columns = new QActionGroup(this);
  for (int id : {cmd::kSortByState, cmd::kSortByTitle, cmd::kSortByTime, cmd::kSortByAuthor}) {
    Action(id)->setCheckable(true);
    columns->addAction(Action(id));
  }
  auto* direction = new QActionGroup(this);
  for (int id : {cmd::kSortAsc, cmd::kSortDesc}) {
    Action(id)->setCheckable(true);
    direction->addAction(Action(id));
  }
  Action(cmd::kToggleSearch)->setCheckable(true);
  Action(cmd::kViewToolbar)->setCheckable(true);
  Action(cmd::kViewStatusBar)->setCheckable(true);
  connect(Action(cmd::kViewToolbar), &QAction::toggled, this,
          [this](bool on) { m_wndToolBar->setVisible(on); });
  connect(Action(cmd::kViewStatusBar), &QAction::toggled, this,
          [this](bool on) { statusBar()->setVisible(on); });
}

void CMainFrame::CreateMenus() {
  CreateRecommendObjects();
  QMenuBar* bar = menuBar();
  QMenu* fileMenu = bar->addMenu(QStringLiteral("新建(&N)"));
  fileMenu->addActions({Action(cmd::kAddChannel), Action(cmd::kNewGroup), Action(cmd::kImportOpml),
                        Action(cmd::kExportOpml), Action(cmd::kSyncAccount)});
  fileMenu->addSeparator();
  fileMenu->addAction(Action(cmd::kAppExit));

  QMenu* viewMenu = bar->addMenu(QStringLiteral("查看(&V)"));
  viewMenu->addActions({Action(cmd::kUpdateAll), Action(cmd::kChannelProperties),
                        Action(cmd::kDelete), Action(cmd::kToggleSearch)});
  viewMenu->addSeparator();
  viewMenu->addActions(
      {Action(cmd::kMarkAllRead), Action(cmd::kNextUnread), Action(cmd::kUnreadOnly)});
  viewMenu->addSeparator();
  QMenu* sortMenu = viewMenu->addMenu(QStringLiteral("排序方式(&B)"));
  sortMenu->addActions({Action(cmd::kSortByState), Action(cmd::kSortByTitle),
                        Action(cmd::kSortByTime), Action(cmd::kSortByAuthor)});
  sortMenu->addSeparator();
  sortMenu->addActions({Action(cmd::kSortAsc), Action(cmd::kSortDesc)});
  viewMenu->addSeparator();
  viewMenu->addActions({Action(cmd::kViewToolbar), Action(cmd::kViewStatusBar)});

  // Stands where the recommended channels will be listed once their menu file is read.
  m_pRecommendMenu = bar->addMenu(QStringLiteral("精彩推荐(&R)"));
  m_pRecommendMenu->menuAction()->setData(cmd::kRecommendPlaceholder);

  QMenu* helpMenu = bar->addMenu(QStringLiteral("帮助(&H)"));
  helpMenu->addActions({Action(cmd::kHelp), Action(cmd::kAppAbout)});

  m_pMenuImages->Watch(m_pListMenu);
  for (QMenu* menu : {fileMenu, viewMenu, sortMenu, helpMenu}) {
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    m_pMenuImages->Watch(menu);
  }

  m_pChannelMenu = CreateChannelContextMenu();
  m_pMenuImages->Watch(m_pChannelMenu);
  m_pTreeView->SetContextMenu(m_pChannelMenu);
  // The delete command follows the keyboard focus.
  connect(qApp, &QApplication::focusChanged, this, &CMainFrame::UpdateCommandUI);
}

QMenu* CMainFrame::CreateChannelContextMenu() {
  auto* menu = new QMenu(this);
  menu->addActions({Action(cmd::kAddChannel), Action(cmd::kNewGroup), Action(cmd::kDelete),
                    Action(cmd::kUpdateChannel), Action(cmd::kRename), Action(cmd::kClearChannel),
                    Action(cmd::kMarkChannelRead), Action(cmd::kChannelProperties)});
  connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
  return menu;
}

bool CMainFrame::CreateToolBar() {
  static const ToolBarResource kToolBar128{
      24,
      24,
      {{cmd::kAddChannel, ":/icons/toolbar_add_channel.svg"},
       {cmd::kNewGroup, ":/icons/toolbar_new_group.svg"},
       {cmd::kRecommend, ":/icons/toolbar_recommend.svg"},
       {0, nullptr},
       {cmd::kUpdateAll, ":/icons/toolbar_update_all.svg"},
       {cmd::kToggleSearch, ":/icons/toolbar_search.svg"},
       {cmd::kDelete, ":/icons/toolbar_delete.svg"},
       {cmd::kChannelProperties, ":/icons/toolbar_properties.svg"},
       {0, nullptr},
       {cmd::kSettings, ":/icons/toolbar_settings.svg"},
       {cmd::kHelp, ":/icons/toolbar_help.svg"}}};
  auto* toolBar = new CImageToolBar(QStringLiteral("工具栏"), this);
  m_wndToolBar = toolBar;
  m_wndToolBar->setObjectName(QStringLiteral("toolbar%1").arg(cmd::kViewToolbar));
  m_wndToolBar->setMovable(false);
  m_wndToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  if (!toolBar->LoadImageToolBar(kToolBar128, [this](int id) { return Action(id); })) return false;
  // The button's drop-down is the coloured copy of the recommended menu, once it is built.
  if (auto* button =
          qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(Action(cmd::kRecommend))))
    button->setPopupMode(QToolButton::MenuButtonPopup);
  addToolBar(Qt::TopToolBarArea, m_wndToolBar);
  Action(cmd::kViewToolbar)->setChecked(true);
  return true;
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  m_pStatusText = new QLabel(QStringLiteral("就绪"));
  m_pStatusText->setObjectName(QStringLiteral("statusText"));
  m_pStatusText->setMinimumWidth(1);
  bar->addWidget(m_pStatusText, 1);
  m_wndProgress = new QProgressBar(bar);
  m_wndProgress->setObjectName(QStringLiteral("progress%1").arg(cmd::kProgressId));
  m_wndProgress->setRange(0, 100);
  m_wndProgress->setTextVisible(false);
  m_wndProgress->hide();
  m_pStatusText->installEventFilter(this);
  Action(cmd::kViewStatusBar)->setChecked(true);
}

QTreeWidgetItem* CMainFrame::SelectedNode() const {
  if (!m_pTreeView) return nullptr;
  const QList<QTreeWidgetItem*> selected = m_pTreeView->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

void CMainFrame::OnRename() {
  if (QTreeWidgetItem* node = SelectedNode()) m_pTreeView->BeginRename(node);
}

void CMainFrame::UpdateCommandUI() {
  if (m_actions.empty()) return;
  if (m_bClosing) {
    for (auto& [id, action] : m_actions)
      action->setEnabled(false);
    return;
  }
  QTreeWidgetItem* node = SelectedNode();
  const bool channelSelected = node && CTreeViewEx::ItemValue(node) >= 0;
  const bool treeFocused = m_pTreeView->hasFocus();
  Action(cmd::kUpdateAll)->setEnabled(m_updates.CanUpdateAll());
  Action(cmd::kUpdateChannel)->setEnabled(m_updates.CanUpdateChannel(node != nullptr));
  Action(cmd::kRename)->setEnabled(node != nullptr);
  const bool rowsToDelete = m_pListView && m_pListView->hasFocus() && !m_bSearchResults &&
                            m_pListView->FirstSelectedRow() >= 0;
  Action(cmd::kDelete)->setEnabled((treeFocused && node != nullptr) || rowsToDelete);
  Action(cmd::kChannelProperties)->setEnabled(channelSelected);
  Action(cmd::kClearChannel)->setEnabled(channelSelected);
  Action(cmd::kMarkChannelRead)->setEnabled(node != nullptr);
  const bool rowSelected = m_pListView && m_pListView->FirstSelectedRow() >= 0 &&
                           (m_pListView->RowImage(m_pListView->FirstSelectedRow()) == 0 ||
                            m_pListView->RowImage(m_pListView->FirstSelectedRow()) == 1);
  for (int id : {cmd::kMarkRead, cmd::kMarkUnread, cmd::kOpenInBrowser})
    Action(id)->setEnabled(rowSelected);
  for (int id : {cmd::kAddChannel, cmd::kNewGroup, cmd::kImportOpml, cmd::kExportOpml,
                 cmd::kSyncAccount, cmd::kAppExit, cmd::kToggleSearch, cmd::kViewToolbar,
                 cmd::kViewStatusBar, cmd::kHelp, cmd::kAppAbout, cmd::kRecommend, cmd::kSettings,
                 cmd::kRestoreWindow, cmd::kMarkAllRead, cmd::kNextUnread, cmd::kUnreadOnly})
    Action(id)->setEnabled(true);
  UpdateSortCommandUI();
  Action(cmd::kViewToolbar)->setChecked(m_wndToolBar->isVisibleTo(this));
  Action(cmd::kViewStatusBar)->setChecked(statusBar()->isVisibleTo(this));
  Action(cmd::kToggleSearch)->setChecked(m_pLeftSplitter->IsPaneVisible(1));
}
