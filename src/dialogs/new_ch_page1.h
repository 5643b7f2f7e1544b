#pragma once

// Page 1 of the add-channel wizard ("添加频道"): the feed's address. Next (or Finish) checks
// the address, puts "http://" in front where it is missing and downloads and parses the feed on
// a thread of its own while the progress bar runs; only a parsed feed leads on to page 2 (or,
// after a Finish on this page, ends the wizard).

#include <memory>
#include <string>

#include <QWizardPage>

#include "dialogs/wizard_download.h"
#include "store/channel_entry.h"
#include "store/rss_doc.h"

class CNewChPage2;
class MessageBox;
class QLabel;
class QLineEdit;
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

  std::string m_strAddress;  // as fetched after Finish: trimmed, with "http://" in front
  CRssDoc m_doc;             // the fetched feed
  int m_bDownloaded = 0;
  int m_bFinishPending = 0;

 private:
  void SetDownloading(bool downloading);
  void ShowFailure(const QString& text);

  MessageBox& m_messages;
  const ChannelEntries& m_entries;
  CNewChPage2* m_page2 = nullptr;
  QLineEdit* m_editAddress;
  QLabel* m_status;
  QProgressBar* m_progress;
  bool m_bDownloading = false;
  std::shared_ptr<WizardDownloadLink> m_link;
};
