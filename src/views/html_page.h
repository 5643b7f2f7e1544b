#pragma once

// The web page behind a browser view: it decides every navigation by its address
// (navigation_rules.h), switches script and file access off before a local page loads, and
// shows no script dialogs (the browser runs silent).

#include <QString>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineProfile;

class CHtmlPage : public QWebEnginePage {
  Q_OBJECT
 public:
  // `ownFolder`: the folder of the reader's own pages, the only local folder a link may reach.
  CHtmlPage(QWebEngineProfile* profile, const QString& ownFolder, QObject* parent = nullptr);

  const QString& OwnFolder() const { return m_strOwnFolder; }

 signals:
  // An address ending in ".xml" was followed: the lower-cased address. Delivered from the event
  // loop after the refused navigation, never inside the engine's navigation callback.
  void addChannelRequested(const QString& lowerUrl);
  // An address holding "window.close" was followed (also delivered later); the page's own
  // window.close() arrives as windowCloseRequested.
  void closeAddressFollowed();

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                        QString* result) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceID) override;

 private:
  void UseLocalSettings();
  void UseWebSettings();

  QString m_strOwnFolder;
};
