#include "views/html_page.h"

#include <QDesktopServices>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "views/navigation_rules.h"

namespace {

// Stands in for a window a page asked to open: its first address goes to the desktop's own
// browser when it is a web address, and the stand-in goes away.
class CNewWindowPage : public QWebEnginePage {
 public:
  explicit CNewWindowPage(QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (ClassifyNavigation(url, false, QString()) == NavigationVerdict::kWebPage)
      QDesktopServices::openUrl(url);
    deleteLater();
    return false;
  }
};

}  // namespace

CHtmlPage::CHtmlPage(QWebEngineProfile* profile, const QString& ownFolder, QObject* parent)
    : QWebEnginePage(profile, parent), m_strOwnFolder(ownFolder) {
  UseLocalSettings();  // until the first page says otherwise
}

bool CHtmlPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  const bool byProgram = type == NavigationTypeTyped || type == NavigationTypeReload ||
                         type == NavigationTypeBackForward;
  // The user's own steps: a link clicked in the shown page, the address box, a menu entry.
  const bool byUser =
      isMainFrame && (type == NavigationTypeLinkClicked || type == NavigationTypeTyped);
  const NavigationVerdict verdict = ClassifyNavigation(url, byProgram, m_strOwnFolder);
  // A frame of the page, or the page itself (a redirect, a form, a script), asking for such an
  // address opens no wizard and closes nothing: it is simply refused.
  if (!byUser &&
      (verdict == NavigationVerdict::kCloseWindow || verdict == NavigationVerdict::kAddChannel))
    return false;
  switch (verdict) {
    case NavigationVerdict::kCloseWindow:
      QTimer::singleShot(0, this, [this] { emit closeAddressFollowed(); });
      return false;
    case NavigationVerdict::kAddChannel: {
      const QString lower = LowerAddress(url);
      QTimer::singleShot(0, this, [this, lower] { emit addChannelRequested(lower); });
      return false;
    }
    case NavigationVerdict::kRefuse:
      return false;
    case NavigationVerdict::kLocalPage:
      if (isMainFrame) UseLocalSettings();
      return true;
    case NavigationVerdict::kWebPage:
      if (isMainFrame) UseWebSettings();
      return true;
  }
  return false;
}

void CHtmlPage::UseLocalSettings() {
  QWebEngineSettings* s = settings();
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  // A feed's pictures and styles live on the web.
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
}

void CHtmlPage::UseWebSettings() {
  QWebEngineSettings* s = settings();
  s->resetAttribute(QWebEngineSettings::JavascriptEnabled);
  s->resetAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls);
  s->resetAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls);
}

QWebEnginePage* CHtmlPage::createWindow(WebWindowType) {
  return new CNewWindowPage(profile(), this);
}

void CHtmlPage::javaScriptAlert(const QUrl&, const QString&) {}

bool CHtmlPage::javaScriptConfirm(const QUrl&, const QString&) { return false; }

bool CHtmlPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
  return false;
}

void CHtmlPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                         const QString&) {}
