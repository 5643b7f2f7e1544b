#pragma once

// The browser view of a browser frame: a web view over our page (html_page.h). It loads the
// start page, navigates, and reports what the frame shows: the address for the address box,
// title, status text, progress and whether going back and forward is possible.

#include <string>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

class CHtmlPage;
class QWebEngineProfile;

class CHtmlViewEx : public QWebEngineView {
  Q_OBJECT
 public:
  // `ownFolder`: the folder of the reader's pages (the start page goes there).
  CHtmlViewEx(QWebEngineProfile* profile, const QString& ownFolder, QWidget* parent = nullptr);

  // Shows `url`. The address box is told the address when it begins with "http://" (exactly
  // so, lower case), else to be empty. A page of ours declared gb2312 or gbk is read as
  // GB18030, the code page its bytes are in.
  void NavigateUrl(const QString& url);
  // Brings the start page into the own folder when needed and shows it.
  void OnInitialUpdate();

  CHtmlPage* Page() const { return m_pPage; }

  // The copy of the start page is made when it is missing, or when `source` exists and was
  // written strictly later than it. A read-only copy is made writable first. False when a copy
  // was needed but failed (the caller goes on regardless).
  static bool UpdateStartPageCopy(const std::string& source, const std::string& copy);
  // "intro.html" beside the executable, else in the installed share folder; empty when neither.
  static std::string StartPageSource();

  int m_bCanGoForward = 0;
  int m_bCanGoBack = 0;

 signals:
  // The address box is to show `text` (empty: be emptied).
  void addressShown(const QString& text);
  void statusTextChanged(const QString& text);
  // 1..100 while a page loads, -1 when it is done (the bar goes away).
  void progressChanged(int percent);
  // m_bCanGoBack or m_bCanGoForward changed.
  void commandStateChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnLoadProgress(int percent);
  void OnLoadFinished();
  void UpdateHistoryState();
  // A page in the own folder that declares gb2312 or gbk: its bytes, to be shown as GB18030.
  bool ReadGbPageOfOurs(const QUrl& url, QByteArray* content) const;

  CHtmlPage* m_pPage = nullptr;
  QString m_strOwnFolder;
  QString m_strHoveredLink;  // the link under the pointer, as the engine reports it
};
