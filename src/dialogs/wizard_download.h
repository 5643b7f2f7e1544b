#pragma once

// The add-channel wizard's download thread. StartWizardDownload fetches one address on a
// thread of its own and posts WM_DOWNLOAD_PROGRESS reports (progress, then success or failure)
// to page 1 on the user-interface thread. The thread touches no window: it posts through a
// link that the page cuts when it goes away, so a report that arrives after the wizard was
// closed (Cancel during a stalled download) is dropped, and the feed text with it.

#include <memory>
#include <mutex>
#include <string>

#include "fetch/download.h"

class CNewChPage1;

// What a success or failure report carries: the answer's text and what came with it (its
// status, Content-Type, validators, where its redirects led), so the page can tell a feed from
// an error page, a web page or a server that wants a password.
struct WizardFeed {
  std::string text;
  DownloadAnswer answer;
  bool sentPassword = false;
};

// WM_DOWNLOAD_PROGRESS's wParam: the low 16 bits a code, for kDownloadProgress the high 16
// bits the percentage done.
enum WizardDownloadCode { kDownloadFailed = 0, kDownloadSucceeded = 1, kDownloadProgress = 2 };

// The way back from the thread to its page, shared by both.
class WizardDownloadLink {
 public:
  explicit WizardDownloadLink(CNewChPage1* page) : m_page(page) {}
  // From the page's destructor: no report reaches it after this returns.
  void Detach();
  // From the thread: queues the report for the page, or drops it when the page has gone.
  void Post(int wParam, std::shared_ptr<WizardFeed> feed);

 private:
  std::mutex m_mutex;
  CNewChPage1* m_page;
};

// Starts the thread on a copy of `address` (and of the `user` and `password`, UTF-8, for a
// server that wants them; empty: none) and lets it run on its own; its reports go through `link`.
void StartWizardDownload(const std::string& address, std::shared_ptr<WizardDownloadLink> link,
                         const std::string& user = std::string(),
                         const std::string& password = std::string());

// How many download threads are still running, and a wait until none is (for tests and for
// tidy ends; reports are posted, so the wait needs no event loop).
int RunningWizardDownloads();
void WaitForWizardDownloads();
