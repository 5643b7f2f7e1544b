// The frame's recommended-channels menu and its daily refresh, the client identifier sent with
// that refresh, the help command, and the toolbar pictures in the menus.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "chrome/image_tool_bar.h"
#include "chrome/menu_images.h"
#include "fetch/menu_download.h"
#include "platform/atomic_file.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "platform/text.h"
#include "shell/main_frame.h"
#include "shell/recommend_menu.h"
#include "shell/reg_helper.h"
#include "views/browser_view.h"

#ifndef GP_MENU_HOST
#define GP_MENU_HOST ""
#endif
#ifndef GP_CLIENT_ID_HOST
#define GP_CLIENT_ID_HOST ""
#endif
#ifndef GP_HELP_HOST
#define GP_HELP_HOST ""
#endif

namespace {

const char kPlaceholderText[] = "精彩推荐(&R)";
const char kMenuFileName[] = "menu.xml";
const char kHelpFileName[] = "help.html";

// "http://" + host + path; a host given with its scheme keeps it; no host, no address.
std::string HostAddress(std::string_view host, const char* path) {
  if (host.empty()) return std::string();
  std::string address(host);
  if (address.find("://") == std::string::npos) address = "http://" + address;
  while (!address.empty() && address.back() == '/')
    address.pop_back();
  return address + path;
}

// A file shipped with the program: in the installed share folder, or beside the program.
std::string ShippedFilePath(const std::string& name) {
  const std::string exeDir = GetExecutableDir();
  if (exeDir.empty()) return std::string();
  for (const std::string& candidate : {exeDir + "../share/gleanpost/" + name, exeDir + name}) {
    if (FileExists(candidate)) return candidate;
  }
  return std::string();
}

bool CopyFile(const std::string& from, const std::string& to) {
  std::string bytes;
  if (FILE* file = std::fopen(from.c_str(), "rb")) {
    char block[10240];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
      bytes.append(block, n);
    std::fclose(file);
  } else {
    return false;
  }
  return WriteFileAtomically(to, bytes);
}

// Only web addresses are opened from the menu file, never local files or other schemes.
bool IsWebAddress(const std::string& url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

const ToolBarResource& ImageBarResource() {
  static const ToolBarResource resource{
      16,
      16,
      {{cmd::kAddChannel, ":/icons/toolbar_add_channel.svg"},
       {cmd::kNewGroup, ":/icons/toolbar_new_group.svg"},
       {cmd::kUpdateChannel, ":/icons/toolbar_update_channel.svg"},
       {cmd::kUpdateAll, ":/icons/toolbar_update_all.svg"},
       {cmd::kDelete, ":/icons/toolbar_delete.svg"},
       {cmd::kChannelProperties, ":/icons/toolbar_properties.svg"},
       {cmd::kViewItemPane, ":/icons/toolbar_item_pane.svg"}}};
  return resource;
}

}  // namespace

CMainFrame::RecommendAddresses CMainFrame::BuildRecommendAddresses() {
  return {HostAddress(GP_MENU_HOST, "/kav/rssmenu.xml"),
          HostAddress(GP_CLIENT_ID_HOST, "/cgi-bin/ticker/getmorvno.cgi"),
          HostAddress(GP_HELP_HOST, "/kav/rsshelp.html")};
}

void CMainFrame::SetRecommendAddresses(const RecommendAddresses& addresses) {
  m_recommendAddresses = addresses;
}

void CMainFrame::CreateRecommendObjects() {
  m_pMenuImages = new CMenuImages(this);
  m_recommendMenu = new CRecommendMenu(this);
  connect(m_recommendMenu, &CRecommendMenu::entryChosen, this, &CMainFrame::OnRecommendCommand);
  connect(Action(cmd::kRecommend), &QAction::triggered, this,
          [this] { OnRecommendCommand(cmd::kRecommendFirst); });
  connect(Action(cmd::kHelp), &QAction::triggered, this, &CMainFrame::OnHelp);

  // Toolbar 136 is never shown: its pictures are the menus'.
  m_wndImageBar = new CImageToolBar(QStringLiteral("images"), this);
  m_wndImageBar->setObjectName(QStringLiteral("toolbar136"));
  m_wndImageBar->hide();
  if (m_wndImageBar->LoadImageToolBar(ImageBarResource(), nullptr))
    m_pMenuImages->AddMenuImageToolBar(m_wndImageBar);
}

void CMainFrame::RebuildRecommendMenu(bool bCheckRefresh) {
  const std::string path = GetAppDir() + kMenuFileName;
  // Judged before a shipped copy is put in place, so a first start still refreshes.
  const bool refresh =
      bCheckRefresh && !m_recommendAddresses.menuFile.empty() && MenuFileNeedsRefresh(path);
  if (!FileExists(path)) {
    const std::string shipped = ShippedFilePath(kMenuFileName);
    if (!shipped.empty()) CopyFile(shipped, path);
  }
  // The file is read and parsed on a thread of its own: the window never waits for it.
  if (m_menuReadThread.joinable()) m_menuReadThread.join();
  m_menuReadThread = std::thread([this, path, refresh] {
    auto entries = std::make_shared<std::vector<MenuFileEntry>>();
    const MenuFileRead read = ReadMenuFile(path, *entries);
    QMetaObject::invokeMethod(
        this,
        [this, entries, read, refresh] {
          BuildRecommendMenu(*entries, read);
          if (refresh) StartRecommendRefresh();
        },
        Qt::QueuedConnection);
  });
}

void CMainFrame::BuildRecommendMenu(const std::vector<MenuFileEntry>& entries, MenuFileRead read) {
  if (read == MenuFileRead::kTooLarge) {
    SetStatusText(QStringLiteral("推荐频道菜单文件 menu.xml 超过 1 MB，没有读入。"));
  }
  const bool loaded = read == MenuFileRead::kRead;
  m_recommendMenu->DestroyMenu();  // the coloured copy of the last build
  if (loaded) m_recommendMenu->Load(entries, false);
  QAction* placeholder = nullptr;
  for (QAction* item : menuBar()->actions()) {
    if (item->text() == QString::fromUtf8(kPlaceholderText)) {
      placeholder = item;
      break;
    }
  }
  if (placeholder && loaded) {
    QMenu* old = placeholder->menu();
    QMenu* plain = m_recommendMenu->Detach();
    plain->setTitle(QString::fromUtf8(kPlaceholderText));
    menuBar()->insertMenu(placeholder, plain);
    menuBar()->removeAction(placeholder);
    m_pRecommendMenu = plain;
    m_recommendMenu->Load(entries, true);
    if (old) old->deleteLater();  // it may be the one just closed
  }
  AttachRecommendDropDown();
}

void CMainFrame::AttachRecommendDropDown() {
  auto* button = qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(Action(cmd::kRecommend)));
  if (!button) return;
  QMenu* coloured = m_recommendMenu->GetMenu();
  button->setMenu(coloured);
  if (!coloured) return;
  // Its coloured entries are its own drawing: no toolbar pictures while it is open.
  connect(coloured, &QMenu::aboutToShow, this, [this] { m_pMenuImages->m_bMenuImages = 0; });
  connect(coloured, &QMenu::aboutToHide, this, [this] { m_pMenuImages->m_bMenuImages = 1; });
}

bool CMainFrame::MenuFileNeedsRefresh(const std::string& path) const {
  return ::MenuFileNeedsRefresh(path, std::time(nullptr));
}

void CMainFrame::OnRecommendCommand(int number) {
  if (number < cmd::kRecommendFirst || number > cmd::kRecommendLast) return;
  const std::string url = m_recommendMenu->GetUrl(number);
  if (url.empty() || !IsWebAddress(url)) return;
  ShowInItemPane(ToQString(url));
}

void CMainFrame::OnHelp() {
  if (!m_recommendAddresses.helpPage.empty()) {
    ShowInItemPane(QString::fromStdString(m_recommendAddresses.helpPage));
    return;
  }
  // Our own page, shown from the private folder like every local page the browser shows.
  const std::string shipped = ShippedFilePath(kHelpFileName);
  const std::string dir = GetPrivateTempDir();
  if (shipped.empty() || dir.empty() || !CopyFile(shipped, dir + kHelpFileName)) return;
  ShowInItemPane(QStringLiteral("file://") + QString::fromStdString(dir + kHelpFileName));
}

void CMainFrame::ShowInItemPane(const QString& url) {
  if (m_pPaneBrowser) m_pPaneBrowser->NavigateUrl(url);
}

void CMainFrame::StartRecommendRefresh() {
  if (m_recommendThread.joinable()) return;  // at most one refresh per start
  m_bStopRecommend = false;
  m_recommendThread = std::thread([this] { RecommendRefreshThread(); });
}

void CMainFrame::StopRecommendRefresh() {
  m_bStopRecommend = true;
  if (m_recommendThread.joinable()) m_recommendThread.join();
  if (m_menuReadThread.joinable()) m_menuReadThread.join();
}

void CMainFrame::WaitRecommendRefresh() {
  // A refresh ends in a rebuild, and a rebuild in a read: until none is left.
  while (m_recommendThread.joinable() || m_menuReadThread.joinable()) {
    if (m_recommendThread.joinable()) m_recommendThread.join();
    if (m_menuReadThread.joinable()) m_menuReadThread.join();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
}

void CMainFrame::RecommendRefreshThread() {
  CRegHelper registry;
  QString clientId;
  registry.ReadString(QStringLiteral("Morv"), QStringLiteral("COMMON"), QStringLiteral("morv_id"),
                      clientId, QString(), true);
  m_strClientId = FromQString(clientId);
  if (!m_strClientId.empty()) {
    BuildAgentText();
  } else {
    FetchClientId();
  }
  DownloadMenuFile();
}

void CMainFrame::BuildAgentText() {
  const std::string agent = ::BuildAgentText(m_strClientId);
  std::fill(std::begin(m_szAgent), std::end(m_szAgent), '\0');
  agent.copy(m_szAgent, sizeof m_szAgent - 1);
}

void CMainFrame::FetchClientId() {
  if (m_recommendAddresses.clientId.empty()) return;  // no service: nothing is asked or stored
  std::string answer;
  if (FetchClientIdFrom(m_recommendAddresses.clientId, answer, &m_bStopRecommend) ==
      ClientIdAnswer::kUnreachable)
    return;
  m_strClientId = answer;
  BuildAgentText();
  CRegHelper().WriteString(QStringLiteral("Morv"), QStringLiteral("COMMON"),
                           QStringLiteral("morv_id"), ToQString(m_strClientId));
}

void CMainFrame::DownloadMenuFile() {
  if (m_recommendAddresses.menuFile.empty()) return;
  const std::string path = GetAppDir() + kMenuFileName;
  if (!DownloadMenuFileTo(m_recommendAddresses.menuFile, m_szAgent, path, &m_bStopRecommend))
    return;
  // Menus are made on the user-interface thread only.
  QMetaObject::invokeMethod(
      this, [this] { RebuildRecommendMenu(false); }, Qt::QueuedConnection);
}
