#include "views/html_view_ex.h"

#include <string>
#include <string_view>

#include <sys/stat.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>

#include "platform/paths.h"
#include "views/html_page.h"
#include "views/navigation_rules.h"
#include "views/own_page_utf8.h"

namespace {

constexpr char kStartPage[] = "intro.html";
// The engine takes content handed over directly only up to 2 MB; larger pages load as files.
constexpr qint64 kMaxContentBytes = 2000000;
// Where a page declares its character set (as browsers look for it).
constexpr int kCharsetScanBytes = 1024;

}  // namespace

CHtmlViewEx::CHtmlViewEx(QWebEngineProfile* profile, const QString& ownFolder, QWidget* parent)
    : QWebEngineView(parent), m_strOwnFolder(ownFolder) {
  m_pPage = new CHtmlPage(profile, ownFolder, this);
  setPage(m_pPage);
  connect(m_pPage, &QWebEnginePage::loadProgress, this, &CHtmlViewEx::OnLoadProgress);
  connect(m_pPage, &QWebEnginePage::loadFinished, this, &CHtmlViewEx::OnLoadFinished);
  connect(m_pPage, &QWebEnginePage::linkHovered, this, &CHtmlViewEx::statusTextChanged);
  connect(m_pPage, &QWebEnginePage::linkHovered, this,
          [this](const QString& link) { m_strHoveredLink = link; });
  for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward})
    connect(m_pPage->action(action), &QAction::changed, this, &CHtmlViewEx::UpdateHistoryState);
}

void CHtmlViewEx::NavigateUrl(const QString& url) {
  emit addressShown(url.startsWith(QLatin1String("http://")) ? url : QString());
  const QUrl target = QUrl::fromUserInput(url);
  QByteArray content;
  if (ReadGbPageOfOurs(target, &content)) {
    // The engine reads the labels gb2312 and gbk as GBK and loses the code page's four-byte
    // characters (an emoji in a title); told the bytes are GB18030 it shows them. The page
    // keeps its address, so its folder and the navigation rules stay those of the file.
    // Handed over as its UTF-8 text where that changes nothing else (own_page_utf8.h), the
    // renderer is spared opening every code page it knows.
    std::string utf8;
    if (OwnPageAsUtf8(std::string_view(content.constData(), static_cast<size_t>(content.size())),
                      utf8) &&
        utf8.size() <= static_cast<size_t>(kMaxContentBytes)) {
      m_pPage->setContent(QByteArray::fromStdString(utf8),
                          QByteArrayLiteral("text/html;charset=utf-8"), target);
      return;
    }
    m_pPage->setContent(content, QByteArrayLiteral("text/html;charset=gb18030"), target);
    return;
  }
  m_pPage->load(target);
}

bool CHtmlViewEx::ReadGbPageOfOurs(const QUrl& url, QByteArray* content) const {
  if (!url.isLocalFile() || !IsFileInFolder(url.toLocalFile(), m_strOwnFolder)) return false;
  QFile file(url.toLocalFile());
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxContentBytes) return false;
  const QByteArray bytes = file.readAll();
  static const QRegularExpression label(
      QStringLiteral("charset\\s*=\\s*[\"']?\\s*(gb2312|gbk|cp936)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  if (!label.match(QString::fromLatin1(bytes.left(kCharsetScanBytes))).hasMatch()) return false;
  *content = bytes;
  return true;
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
  // The engine draws and takes the mouse in a child it makes with the first page.
  if (QWidget* surface = focusProxy()) surface->installEventFilter(this);
  const QString location = m_pPage->url().toString();
  if (location.startsWith(QLatin1String("http://"))) emit addressShown(location);
  UpdateHistoryState();
}

bool CHtmlViewEx::eventFilter(QObject* watched, QEvent* event) {
  // With script off the engine drops a javascript: link without asking the page, so a click
  // on one whose address holds window.close is seen here: the user followed that address.
  if (watched == focusProxy() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
      IsScriptCloseAddress(QUrl(m_strHoveredLink)))
    QTimer::singleShot(0, m_pPage, &CHtmlPage::closeAddressFollowed);
  return QWebEngineView::eventFilter(watched, event);
}

void CHtmlViewEx::UpdateHistoryState() {
  const int back = m_pPage->action(QWebEnginePage::Back)->isEnabled() ? 1 : 0;
  const int forward = m_pPage->action(QWebEnginePage::Forward)->isEnabled() ? 1 : 0;
  if (back == m_bCanGoBack && forward == m_bCanGoForward) return;
  m_bCanGoBack = back;
  m_bCanGoForward = forward;
  emit commandStateChanged();
}
