#pragma once

// Keeps pages away from the user's files: a file:// request is let through only when it is a
// page being opened, or when it lies in the folder of the page that asks for it. Everything
// else from the network passes untouched.

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class CLocalFileInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
 public:
  explicit CLocalFileInterceptor(QObject* parent = nullptr);

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  // The rule itself: `request` asked for by the page at `firstParty`; `isPage` for the request
  // that opens a page (a main frame).
  static bool IsAllowed(const QUrl& request, const QUrl& firstParty, bool isPage);

 signals:
  // A file:// request was refused (the address that was asked for).
  void requestRefused(const QUrl& url);
};
