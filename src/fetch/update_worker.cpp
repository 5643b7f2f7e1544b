#include "update_worker.h"

#include "fetch/download.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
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

void Send(FrameMessageSink& frame, int msg, intptr_t wParam = 0, intptr_t lParam = 0) {
  FrameMessage message;
  message.msg = msg;
  message.wParam = wParam;
  message.lParam = lParam;
  frame.SendToFrame(std::move(message));
}

// Fetches, parses and merges one channel. The failure message, or empty on success.
std::string UpdateChannel(FrameMessageSink& frame, const ChannelEntry& entry, intptr_t j) {
  std::string text;
  std::string contentType;
  if (!DownloadUrl(entry.strLink, text, nullptr, contentType)) {
    return Format(DownloadFailedPattern().c_str(), entry.strName.c_str());
  }
  // An empty answer is no feed. Handed on, Load would take the empty text for "read the data
  // file", and a dead feed (an empty 404, say) would look updated.
  if (text.empty()) {
    return Format(LoadFailedPattern().c_str(), entry.strName.c_str(),
                  store_texts::NotRss().c_str());
  }
  CRssDoc fresh;
  const std::string error =
      fresh.Load(entry.strLink, std::move(text), entry.nMaxNewsNum, contentType);
  if (!error.empty()) {
    return Format(LoadFailedPattern().c_str(), entry.strName.c_str(), error.c_str());
  }

  auto newItems = std::make_unique<RssItemArray>();
  auto stored = std::make_unique<CRssDoc>();
  MergeIntoDataFile(entry.strLink, entry.nMaxNewsNum, fresh, *stored, *newItems);

  if (!newItems->empty()) {
    FrameMessage message;
    message.msg = WM_NEW_ITEMS;
    message.items = std::move(newItems);
    message.lParam = j;
    frame.SendToFrame(std::move(message));
  }
  FrameMessage docMessage;
  docMessage.msg = WM_CHANNEL_DOC;
  docMessage.doc = std::move(stored);
  frame.SendToFrame(std::move(docMessage));
  Send(frame, WM_CHANNEL_UPDATED, j);
  return std::string();
}

}  // namespace

void MergeIntoDataFile(const std::string& url, int maxItems, const CRssDoc& fresh, CRssDoc& stored,
                       RssItemArray& newItems, const std::function<void()>& afterRead) {
  const std::string path = DataFilePath(url);
  // No data file yet: the stored copy comes from the network, as a load would fetch it; never
  // download while holding the lock.
  CRssDoc fetched;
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
  stored.Save();  // a file that cannot be written is not reported
}

void UpdateThreadProc(std::unique_ptr<UpdateJob> job) {
  FrameMessageSink& frame = *job->pFrame;
  ChannelEntries& entries = *job->pEntries;
  for (size_t j = 0; j < entries.size(); ++j) {
    ChannelEntry& entry = entries[j];
    if (entry.bDeleted != 0 || entry.bUpdate == 0) continue;
    if (job->stopRequested && job->stopRequested->load()) break;
    const auto index = static_cast<intptr_t>(j);
    Send(frame, WM_CHANNEL_UPDATING, index, 0);
    std::string failure = UpdateChannel(frame, entry, index);
    if (!failure.empty()) {
      FrameMessage message;
      message.msg = WM_UPDATE_ERROR;
      message.text = std::make_unique<std::string>(std::move(failure));
      frame.SendToFrame(std::move(message));
    }
    entry.bUpdate = 0;
    Send(frame, WM_CHANNEL_UPDATING, index, 1);
  }
  Send(frame, WM_UPDATE_FINISHED);
}
