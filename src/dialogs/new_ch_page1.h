#pragma once

// Page 1 of the add-channel wizard ("添加频道"): the feed's address. Next (or Finish) checks
// the address, makes it the http(s) address it stands for (feed_address.h) and downloads and
// parses the feed on a thread of its own while the progress bar runs; only a parsed feed leads
// on to page 2 (or, after a Finish on this page, ends the wizard). A server that wants a user
// and a password (401), or an address that names them, shows their fields; a web page that
// names one feed leads on to that feed, one that names several lists them to choose from.

#include <memory>
#include <string>
#include <vector>

#include <QWizardPage>

#include "dialogs/wizard_download.h"
#include "fetch/feed_discovery.h"
#include "store/channel_entry.h"
#include "store/http_validators.h"
#include "store/rss_doc.h"

class CNewChPage2;
class MessageBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

class CNewChPage1 : public QWizardPage {
  Q_OBJECT
 public:
  // `entries` are the tree's channel records, for the duplicate check; they must outlive the
  // page.
  CNewChPage1(MessageBox& messages, const ChannelEntries& entries, QWidget* parent = nullptr);
  ~CNewChPage1() override;

  void SetPage2(CNewChPage2* page2) { m_page2 = page2; }

  // Shown: the clipboard pre-fill (only while no address is set), both flags cleared, the
  // editing state.
  void OnSetActive();
  // The address checks, then the download; true only once a download has succeeded (go on).
  bool OnWizardNext();
  // The same checks and download; the next successful download then ends the wizard.
  void OnWizardFinish();
  // WM_DOWNLOAD_PROGRESS: wParam's low 16 bits a WizardDownloadCode, for progress the high 16
  // bits the percentage; `feed` with a success.
  void OnDownloadProgress(int wParam, std::shared_ptr<WizardFeed> feed);

  bool IsDownloading() const { return m_bDownloading; }

  void initializePage() override { OnSetActive(); }
  bool validatePage() override { return OnWizardNext(); }
  bool isComplete() const override { return !m_bDownloading; }
  // Return in the address, user or password field presses Next.
  bool eventFilter(QObject* watched, QEvent* event) override;

  std::string m_strAddress;  // as fetched after Finish: the http(s) address, without credentials
  CRssDoc m_doc;             // the fetched feed
  int m_bDownloaded = 0;
  int m_bFinishPending = 0;
  // The user (code page) and password (UTF-8) the feed was fetched with; empty: none.
  std::string m_strUser;
  std::string m_strPassword;
  HttpValidators m_validators;  // of the feed's answer, for the first update to send

 private:
  void SetDownloading(bool downloading);
  void ShowFailure(const QString& text);
  void StartDownload();
  void ShowCredentials(bool shown);
  // The page's feeds to choose from; none hides the list.
  void ShowFeedChoice(const std::vector<DiscoveredFeed>& feeds);
  // A live channel that has `address`, or null.
  const ChannelEntry* SubscribedAs(const std::string& address) const;
  // What a report of a finished download means.
  void OnDownloadEnded(bool downloaded, std::shared_ptr<WizardFeed> feed);

  MessageBox& m_messages;
  const ChannelEntries& m_entries;
  CNewChPage2* m_page2 = nullptr;
  QLineEdit* m_editAddress;
  QWidget* m_credentials;
  QLineEdit* m_editUser;
  QLineEdit* m_editPassword;
  QListWidget* m_feedList;
  QLabel* m_status;
  QProgressBar* m_progress;
  bool m_bDownloading = false;
  std::shared_ptr<WizardDownloadLink> m_link;
};
