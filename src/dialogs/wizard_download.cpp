/*
 * Downloads a feed on a detached thread and hands the progress and outcome to the wizard's page by
 * queued calls. StartWizardDownload counts the thread in, WizardDownloadThread fetches and posts
 * through the shared link, then counts itself out. The link's mutex guards the page pointer, while
 * a separate mutex guards the running count on which WaitForWizardDownloads sleeps.
 */
#include "dialogs/wizard_download.h"

#include <condition_variable>
#include <thread>
#include <utility>

#include <QMetaObject>

#include "dialogs/new_ch_page1.h"
#include "fetch/download.h"

namespace {

std::mutex g_runningMutex;
std::condition_variable g_runningDone;
int g_running = 0;

class PostingProgress : public DownloadProgress {
 public:
  explicit PostingProgress(WizardDownloadLink& link) : m_link(link) {}
  void OnDownloadProgress(int percent) override {
    if (percent == m_last) return;  // blocks without an announced length repeat 100
    // Starts at -1, so a first report of 0 percent still gets through.
    m_last = percent;
    // At 45 percent this gives 45 * 65536 + 2 = 2949122: code 2 in the low half, 45 in the high
    // half.
    m_link.Post(kDownloadProgress | (percent << 16), nullptr);
  }

 private:
  WizardDownloadLink& m_link;
  int m_last = -1;
};

void WizardDownloadThread(std::string address, std::shared_ptr<WizardDownloadLink> link,
                          DownloadRequest request) {
  auto feed = std::make_shared<WizardFeed>();
  feed->sentPassword = !request.user.empty();
  PostingProgress progress(*link);
  if (DownloadUrl(address, feed->text, &progress, request, feed->answer)) {
    link->Post(kDownloadSucceeded, std::move(feed));
  } else {
    link->Post(kDownloadFailed, std::move(feed));
  }
  // Released before the count drops, so a finished wait means this thread no longer holds the
  // link. The progress object refers to the link and must not be used from here on.
  link.reset();
  std::lock_guard<std::mutex> lock(g_runningMutex);
  if (--g_running == 0) g_runningDone.notify_all();
}

}  // namespace

void WizardDownloadLink::Detach() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_page = nullptr;
}

void WizardDownloadLink::Post(int wParam, std::shared_ptr<WizardFeed> feed) {
  // Held until the call is queued, so Detach cannot return, and the page cannot go, between the
  // test and invokeMethod.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_page) return;
  // Queued to the page's thread; Qt drops it with the page if the page goes first.
  CNewChPage1* page = m_page;
  QMetaObject::invokeMethod(
      page, [page, wParam, feed] { page->OnDownloadProgress(wParam, feed); }, Qt::QueuedConnection);
}

void StartWizardDownload(const std::string& address, std::shared_ptr<WizardDownloadLink> link,
                         const std::string& user, const std::string& password) {
  {
    std::lock_guard<std::mutex> lock(g_runningMutex);
    // Counted before the thread exists, so a wait begun right after this function returns cannot
    // miss it.
    ++g_running;
  }
  DownloadRequest request;
  request.user = user;
  request.password = password;
  std::thread(WizardDownloadThread, address, std::move(link), std::move(request)).detach();
}

int RunningWizardDownloads() {
  std::lock_guard<std::mutex> lock(g_runningMutex);
  return g_running;
}

void WaitForWizardDownloads() {
  std::unique_lock<std::mutex> lock(g_runningMutex);
  g_runningDone.wait(lock, [] { return g_running == 0; });
}
