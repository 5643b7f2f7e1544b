#include "views/html_view_ex.h"

#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>

#include "platform/paths.h"
#include "views/html_page.h"

namespace {

constexpr char kStartPage[] = "intro.html";

}  // namespace

CHtmlViewEx::CHtmlViewEx(QWebEngineProfile* profile, const QString& ownFolder, QWidget* parent)
    : QWebEngineView(parent), m_strOwnFolder(ownFolder) {
  m_pPage = new CHtmlPage(profile, ownFolder, this);
  setPage(m_pPage);
  connect(m_pPage, &QWebEnginePage::loadProgress, this, &CHtmlViewEx::OnLoadProgress);
  connect(m_pPage, &QWebEnginePage::loadFinished, this, &CHtmlViewEx::OnLoadFinished);
  connect(m_pPage, &QWebEnginePage::linkHovered, this, &CHtmlViewEx::statusTextChanged);
  for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward})
    connect(m_pPage->action(action), &QAction::changed, this, &CHtmlViewEx::UpdateHistoryState);
}

void CHtmlViewEx::NavigateUrl(const QString& url) {
  emit addressShown(url.startsWith(QLatin1String("http://")) ? url : QString());
  m_pPage->load(QUrl::fromUserInput(url));
}

void CHtmlViewEx::OnInitialUpdate() {
  if (m_strOwnFolder.isEmpty()) {
    NavigateUrl(QStringLiteral("about:blank"));  // no private folder to hold the copy
    return;
  }
  const std::string copy = m_strOwnFolder.toStdString() + kStartPage;
  UpdateStartPageCopy(StartPageSource(), copy);
  NavigateUrl(QStringLiteral("file://") + QString::fromStdString(copy));
}

bool CHtmlViewEx::UpdateStartPageCopy(const std::string& source, const std::string& copy) {
  const QString from = QString::fromStdString(source);
  const QString to = QString::fromStdString(copy);
  const QFileInfo sourceInfo(from);
  const QFileInfo copyInfo(to);
  const bool sourceExists = !source.empty() && FileExists(source);
  if (FileExists(copy) && !(sourceExists && sourceInfo.lastModified() > copyInfo.lastModified()))
    return true;
  if (!sourceExists) return false;
  struct stat st;
  if (::stat(copy.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR))
    ::chmod(copy.c_str(), st.st_mode | S_IWUSR);
  QFile::remove(to);
  return QFile::copy(from, to);
}

std::string CHtmlViewEx::StartPageSource() {
  const std::string besideProgram = GetExecutableDir() + kStartPage;
  if (FileExists(besideProgram)) return besideProgram;
  const std::string installed = std::string(GP_SHARE_DIR) + "/" + kStartPage;
  if (FileExists(installed)) return installed;
  return std::string();
}

void CHtmlViewEx::OnLoadProgress(int percent) {
  emit progressChanged(percent > 0 && percent < 100 ? percent : -1);
}

void CHtmlViewEx::OnLoadFinished() {
  emit progressChanged(-1);
  const QString location = m_pPage->url().toString();
  if (location.startsWith(QLatin1String("http://"))) emit addressShown(location);
  UpdateHistoryState();
}

void CHtmlViewEx::UpdateHistoryState() {
  const int back = m_pPage->action(QWebEnginePage::Back)->isEnabled() ? 1 : 0;
  const int forward = m_pPage->action(QWebEnginePage::Forward)->isEnabled() ? 1 : 0;
  if (back == m_bCanGoBack && forward == m_bCanGoForward) return;
  m_bCanGoBack = back;
  m_bCanGoForward = forward;
  emit commandStateChanged();
}
