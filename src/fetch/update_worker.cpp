#include "update_worker.h"

#include <ctime>

#include "fetch/channel_prefetcher.h"
#include "fetch/download.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/http_validators.h"
#include "store/store_texts.h"

namespace {

const std::string& DownloadFailedPattern() {
  static const std::string text = Utf8ToAnsi("更新频道\"%s\"失败！请查看网络连接稍后再试。", true);
  return text;
}

const std::string& LoadFailedPattern() {
  static const std::string text = Utf8ToAnsi("更新频道\"%s\"失败！%s", true);
  return text;
}

const std::string& RetryLaterPattern() {
  static const std::string text = Utf8ToAnsi("更新频道\"%s\"暂停：服务器要求在%s之后再试。", true);
  return text;
}

std::string LocalTimeText(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof(text), "%Y/%m/%d %H:%M:%S", &tm);
  return text;
}

void Send(FrameMessageSink& frame, int msg, intptr_t wParam = 0, intptr_t lParam = 0) {
  FrameMessage message;
  message.msg = msg;
  message.wParam = wParam;
  message.lParam = lParam;
  frame.SendToFrame(std::move(message));
}

void SendDoc(FrameMessageSink& frame, std::unique_ptr<CRssDoc> doc, intptr_t j) {
  FrameMessage docMessage;
  docMessage.msg = WM_CHANNEL_DOC;
  docMessage.doc = std::move(doc);
  frame.SendToFrame(std::move(docMessage));
  Send(frame, WM_CHANNEL_UPDATED, j);
}

// The stored document of a channel whose feed has not changed, read under the data-file lock;
// false when there is no readable data file.
bool ReadUnchanged(const ChannelEntry& entry, CRssDoc& stored) {
  const std::string path = DataFilePath(entry.strLink);
  DataFileLock lock(path, DataFileLock::kRead);
  if (!FileExists(path)) return false;
  stored.m_strUrl = entry.strLink;
  stored.m_nMaxItems = entry.nMaxNewsNum;
  return stored.ReadDataFile(path).empty();
}

// The exclusive step and the messages of one channel, from what its fetch gave. The failure
// message, or empty on success. `release` frees the channel's place once its files are done.
template <typename Release>
std::string FinishChannel(FrameMessageSink& frame, const ChannelEntry& entry, intptr_t j,
                          ChannelFetch fetch, FetchBackoff& backoff, Release release) {
  const FetchTask task{entry.strLink, entry.strEncoding, entry.nMaxNewsNum};
  if (fetch.outcome == ChannelFetch::kNotModified) {
    auto stored = std::make_unique<CRssDoc>();
    if (ReadUnchanged(entry, *stored)) {
      release();
      SendDoc(frame, std::move(stored), j);
      return std::string();
    }
    // Nothing readable to keep: the validators go, and the feed is fetched whole.
    {
      DataFileLock lock(DataFilePath(entry.strLink));
      RemoveHttpValidators(entry.strLink);
    }
    fetch = FetchChannel(task, backoff, /*conditional=*/false, nullptr);
  }
  switch (fetch.outcome) {
    case ChannelFetch::kDownloadFailed:
    case ChannelFetch::kNotModified:  // a 304 to a request without validators
      release();
      return Format(DownloadFailedPattern().c_str(), entry.strName.c_str());
    case ChannelFetch::kSkipped:
      release();
      return Format(RetryLaterPattern().c_str(), entry.strName.c_str(),
                    LocalTimeText(fetch.skippedUntil).c_str());
    case ChannelFetch::kEmpty:
      release();
      return Format(LoadFailedPattern().c_str(), entry.strName.c_str(),
                    store_texts::NotRss().c_str());
    case ChannelFetch::kParsed:
      break;
  }
  if (!fetch.parseError.empty()) {
    release();
    return Format(LoadFailedPattern().c_str(), entry.strName.c_str(), fetch.parseError.c_str());
  }

  auto newItems = std::make_unique<RssItemArray>();
  auto stored = std::make_unique<CRssDoc>();
  MergeIntoDataFile(entry.strLink, entry.nMaxNewsNum, fetch.fresh, *stored, *newItems, nullptr,
                    entry.strEncoding, &fetch.answer.validators);
  release();

  if (!newItems->empty()) {
    FrameMessage message;
    message.msg = WM_NEW_ITEMS;
    message.items = std::move(newItems);
    message.lParam = j;
    frame.SendToFrame(std::move(message));
  }
  SendDoc(frame, std::move(stored), j);
  return std::string();
}

}  // namespace

void MergeIntoDataFile(const std::string& url, int maxItems, const CRssDoc& fresh, CRssDoc& stored,
                       RssItemArray& newItems, const std::function<void()>& afterRead) {
  MergeIntoDataFile(url, maxItems, fresh, stored, newItems, afterRead, std::string(), nullptr);
}

void MergeIntoDataFile(const std::string& url, int maxItems, const CRssDoc& fresh, CRssDoc& stored,
                       RssItemArray& newItems, const std::function<void()>& afterRead,
                       const std::string& encoding, const HttpValidators* validators) {
  const std::string path = DataFilePath(url);
  // No data file yet: the stored copy comes from the network, as a load would fetch it; never
  // download while holding the lock.
  CRssDoc fetched;
  fetched.m_strEncoding = encoding;
  std::string fetchedError;
  const bool hadFile = FileExists(path);
  if (!hadFile) fetchedError = fetched.Load(url, std::string(), maxItems);

  DataFileLock lock(path);
  std::string error;
  if (FileExists(path)) {
    // Read under the lock, also when the file appeared meanwhile: it is the newer truth.
    stored.m_strUrl = url;
    stored.m_nMaxItems = maxItems;
    error = stored.ReadDataFile(path);
  } else if (!hadFile) {
    stored = std::move(fetched);
    error = fetchedError;
  } else {
    // The file went away after it was seen (its channel was deleted): start from nothing.
    stored.m_strUrl = url;
    stored.m_nMaxItems = maxItems;
  }
  if (afterRead) afterRead();
  if (!error.empty()) stored.Clear();
  stored.Merge(fresh, newItems);
  // A file that cannot be written is not reported; its validators then go, so that the next
  // update fetches the feed whole.
  const bool saved = stored.Save().empty();
  if (validators) {
    if (saved) {
      WriteHttpValidators(url, encoding, *validators);
    } else {
      RemoveHttpValidators(url);
    }
  }
}

void UpdateThreadProc(std::unique_ptr<UpdateJob> job) {
  FrameMessageSink& frame = *job->pFrame;
  ChannelEntries& entries = *job->pEntries;
  std::shared_ptr<FetchBackoff> backoff = job->backoff;
  if (!backoff) backoff = std::make_shared<FetchBackoff>();

  std::vector<size_t> marked;
  std::vector<FetchTask> tasks;
  for (size_t j = 0; j < entries.size(); ++j) {
    const ChannelEntry& entry = entries[j];
    if (entry.bDeleted != 0 || entry.bUpdate == 0) continue;
    marked.push_back(j);
    tasks.push_back(FetchTask{entry.strLink, entry.strEncoding, entry.nMaxNewsNum});
  }
  {
    ChannelPrefetcher prefetcher(std::move(tasks), *backoff, job->fetchAhead);
    for (size_t k = 0; k < marked.size(); ++k) {
      if (job->stopRequested && job->stopRequested->load()) break;  // the rest is abandoned
      ChannelEntry& entry = entries[marked[k]];
      const auto index = static_cast<intptr_t>(marked[k]);
      Send(frame, WM_CHANNEL_UPDATING, index, 0);
      bool released = false;
      auto release = [&] {
        if (!released) prefetcher.Release(k);
        released = true;
      };
      std::string failure =
          FinishChannel(frame, entry, index, prefetcher.Take(k), *backoff, release);
      release();
      if (!failure.empty()) {
        FrameMessage message;
        message.msg = WM_UPDATE_ERROR;
        message.text = std::make_unique<std::string>(std::move(failure));
        frame.SendToFrame(std::move(message));
      }
      entry.bUpdate = 0;
      Send(frame, WM_CHANNEL_UPDATING, index, 1);
    }
  }
  Send(frame, WM_UPDATE_FINISHED);
}
