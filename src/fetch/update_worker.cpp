#include "update_worker.h"

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <thread>

#include "fetch/download.h"
#include "fetch/http_status.h"
#include "fetch/step_sequencer.h"
#include "platform/code_page.h"
#include "platform/file_copy.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/data_file_lock.h"
#include "store/data_file_move.h"
#include "store/data_file_name.h"
#include "store/feed_address.h"
#include "store/fetch_state.h"
#include "store/http_validators.h"
#include "store/store_texts.h"

namespace {

const std::string& DownloadFailedPattern() {
  static const std::string text = Utf8ToAnsi("更新频道\"%s\"失败！请查看网络连接稍后再试。", true);
  return text;
}

const std::string& TooSlowPattern() {
  static const std::string text =
      Utf8ToAnsi("更新频道\"%s\"失败！下载超过%ld秒仍未完成，服务器太慢。", true);
  return text;
}

const std::string& LoadFailedPattern() {
  static const std::string text = Utf8ToAnsi("更新频道\"%s\"失败！%s", true);
  return text;
}

const std::string& RefusedRedirectPattern() {
  static const std::string text = Utf8ToAnsi(
      "更新频道\"%s\"失败！服务器要把频道转到\"%s\"，这不是 http 或 https 地址，没有跟随。", true);
  return text;
}

const std::string& MovedOntoOtherPattern() {
  static const std::string text = Utf8ToAnsi(
      "更新频道\"%s\"失败！服务器说它已永久迁移到\"%s\"，这是频道\"%s\"的地址；"
      "频道地址没有改变。",
      true);
  return text;
}

const std::string& GoneNotice() {
  static const std::string text = Utf8ToAnsi(
      "该频道已标记为失效，已有的新闻仍然保留；全部更新和自动更新不再更新它，"
      "要再试，请在该频道上选择\"更新\"。",
      true);
  return text;
}

const std::string& FailingNotice() {
  static const std::string text = Utf8ToAnsi(
      "该频道已连续30天无法更新，已标记为失效，已有的新闻仍然保留；全部更新和自动更新"
      "不再更新它，要再试，请在该频道上选择\"更新\"。",
      true);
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

void SendText(FrameMessageSink& frame, int msg, intptr_t j, std::string text) {
  FrameMessage message;
  message.msg = msg;
  message.wParam = j;
  message.text = std::make_unique<std::string>(std::move(text));
  frame.SendToFrame(std::move(message));
}

// A channel becomes gone, or comes back: the frame hears it once, when it changes.
void SendGone(FrameMessageSink& frame, ChannelEntry& entry, intptr_t j, int gone) {
  if (entry.nGone == gone) return;
  entry.nGone = gone;
  Send(frame, WM_CHANNEL_GONE, j, gone);
}

// The live channel other than j that has `address`, or null.
const ChannelEntry* OtherChannelOf(const ChannelEntries& entries, size_t j,
                                   const std::string& address) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i != j && entries[i].bDeleted == 0 && entries[i].strLink == address) return &entries[i];
  }
  return nullptr;
}

// The channel follows its server's permanent move: its data file takes the new address, and
// the frame is told before anything else of this update, so every later message names the
// new address. The failure message, or empty.
std::string FollowMove(FrameMessageSink& frame, ChannelEntries& entries, size_t j,
                       ChannelFetch& fetch) {
  ChannelEntry& entry = entries[j];
  const std::string to = fetch.movedTo;
  if (const ChannelEntry* other = OtherChannelOf(entries, j, to)) {
    return Format(MovedOntoOtherPattern().c_str(), entry.strName.c_str(), to.c_str(),
                  other->strName.c_str());
  }
  const std::string error = MoveChannelDataFile(entry.strLink, to);
  if (!error.empty()) return StepFailureText(entry, error);
  entry.strLink = to;
  for (CRssDoc* doc : {&fetch.fresh, &fetch.stored})
    doc->m_strUrl = to;
  SendText(frame, WM_CHANNEL_MOVED, static_cast<intptr_t>(j), to);
  return std::string();
}

void SendDoc(FrameMessageSink& frame, std::unique_ptr<CRssDoc> doc, intptr_t j) {
  FrameMessage docMessage;
  docMessage.msg = WM_CHANNEL_DOC;
  docMessage.doc = std::move(doc);
  frame.SendToFrame(std::move(docMessage));
  Send(frame, WM_CHANNEL_UPDATED, j);
}

// The exclusive step and the messages of one channel, from what its fetch gave. The failure
// message, or empty on success. `beforeMove` runs before the channel follows its server's move.
template <typename BeforeMove>
std::string FinishChannel(FrameMessageSink& frame, ChannelEntries& entries, size_t index,
                          bool followMoves, ChannelFetch& fetch, BeforeMove beforeMove) {
  ChannelEntry& entry = entries[index];
  const auto j = static_cast<intptr_t>(index);
  std::string failure = FetchFailureText(entry, fetch);
  if (!failure.empty()) {
    if (fetch.outcome == ChannelFetch::kHttpFailure && fetch.answer.status == kHttpGone) {
      SendGone(frame, entry, j, kGoneByServer);
      failure += GoneNotice();
    } else if (fetch.failingForGood && entry.nGone == kChannelLive) {
      SendGone(frame, entry, j, kGoneAfterFailures);
      failure += FailingNotice();
    }
    return failure;
  }
  if (followMoves && !fetch.movedTo.empty() && fetch.movedTo != entry.strLink) {
    beforeMove();
    failure = FollowMove(frame, entries, index, fetch);
    if (!failure.empty()) return failure;
  }
  SendGone(frame, entry, j, kChannelLive);
  if (fetch.outcome == ChannelFetch::kNotModified) {
    SendDoc(frame, std::make_unique<CRssDoc>(std::move(fetch.stored)), j);
    return std::string();
  }

  auto newItems = std::make_unique<RssItemArray>();
  auto stored = std::make_unique<CRssDoc>();
  MergeOptions options;
  options.encoding = entry.strEncoding;
  options.validators = &fetch.answer.validators;
  options.fetch = &fetch;
  const std::string error =
      MergeIntoDataFile(entry.strLink, entry.nMaxNewsNum, fetch.fresh, *stored, *newItems, options);
  // Only what reached the file is announced and counted.
  if (!error.empty()) return StepFailureText(entry, error);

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

// What the step threads of one job share.
struct StepContext {
  UpdateJob& job;
  const std::vector<size_t>& marked;  // the job's record of each task
  ChannelPrefetcher& prefetcher;
  StepSequencer& sequencer;
};

bool StopRequested(const UpdateJob& job) { return job.stopRequested && job.stopRequested->load(); }

// The step of the task numbered `order` among those taken, with its messages held.
StepResult RunStep(StepContext& context, size_t k, size_t order, ChannelFetch& fetch) {
  StepResult result;
  result.index = context.marked[k];
  result.task = k;
  // Asked to stop: the channels whose steps have begun are finished, the others left alone.
  if (StopRequested(context.job)) {
    result.abandoned = true;
    return result;
  }
  context.sequencer.Begin(order, result.index);
  // A move reads the addresses of every record and changes its own: it waits until every
  // channel taken before it is done, and the moves after it wait for it, as one at a time.
  auto beforeMove = [&] { context.sequencer.WaitUntilSent(order); };
  HeldMessages held;
  std::string failure = FinishChannel(held, *context.job.pEntries, result.index,
                                      context.job.followMoves, fetch, beforeMove);
  if (!failure.empty()) {
    FrameMessage message;
    message.msg = WM_UPDATE_ERROR;
    message.text = std::make_unique<std::string>(std::move(failure));
    held.SendToFrame(std::move(message));
  }
  result.messages = std::move(held.messages);
  return result;
}

// A step thread: takes the channels as their fetches end and makes their exclusive steps.
void RunSteps(StepContext& context) {
  while (!StopRequested(context.job)) {
    context.sequencer.WaitForRoom();
    StepResult result;
    size_t order = 0;
    {
      ChannelFetch fetch;
      const size_t k = context.prefetcher.TakeNext(fetch, &order);
      if (k == ChannelPrefetcher::kNone) {
        context.sequencer.GiveBack();
        break;
      }
      result = RunStep(context, k, order, fetch);
    }  // the fetch's documents go before the messages wait for their turn
    context.sequencer.Finish(order, std::move(result));
  }
  context.sequencer.ProducerEnded();
}

// Steps at once: up to the job's most, within the channels fetched at once and the machine's
// cores.
size_t StepThreads(size_t fetchAhead, size_t channels, size_t mostSteps) {
  const size_t cores = std::max<size_t>(std::thread::hardware_concurrency(), 1);
  return std::max<size_t>(std::min({fetchAhead, cores, channels, mostSteps}), 1);
}

}  // namespace

std::string FetchFailureText(const ChannelEntry& entry, const ChannelFetch& fetch) {
  const char* name = entry.strName.c_str();
  switch (fetch.outcome) {
    case ChannelFetch::kDownloadFailed:
      if (fetch.answer.transferLimitSeconds > 0)
        return Format(TooSlowPattern().c_str(), name, fetch.answer.transferLimitSeconds);
      if (!fetch.answer.refusedRedirect.empty())
        return Format(RefusedRedirectPattern().c_str(), name, fetch.answer.refusedRedirect.c_str());
      return Format(DownloadFailedPattern().c_str(), name);
    case ChannelFetch::kHttpFailure:
      return StepFailureText(entry, HttpStatusFailure(fetch.answer.status));
    case ChannelFetch::kNoPassword:
      return StepFailureText(entry, fetch.passwordError);
    case ChannelFetch::kSkipped:
      return Format(RetryLaterPattern().c_str(), name, LocalTimeText(fetch.skippedUntil).c_str());
    case ChannelFetch::kEmpty:
      return StepFailureText(entry, store_texts::NotRss());
    case ChannelFetch::kNotModified:
      return std::string();
    case ChannelFetch::kParsed:
      break;
  }
  return fetch.parseError.empty() ? std::string() : StepFailureText(entry, fetch.parseError);
}

std::string StepFailureText(const ChannelEntry& entry, const std::string& error) {
  return Format(LoadFailedPattern().c_str(), entry.strName.c_str(), error.c_str());
}

std::string MergeIntoDataFile(const std::string& url, int maxItems, CRssDoc& fresh, CRssDoc& stored,
                              RssItemArray& newItems, const MergeOptions& options) {
  const std::string path = DataFilePath(url);
  // No data file yet: the channel starts from the feed itself, as a load would read it. Within
  // an update that is the feed just fetched (the server is not asked twice); no download is
  // ever made while holding the lock.
  const bool fromFresh = options.fetch && options.fetch->startsFromFresh;
  const bool loaded = !options.fetch && !FileExists(path);
  CRssDoc fetched;
  std::string fetchedError;
  if (loaded) {
    fetched.m_strEncoding = options.encoding;
    fetchedError = fetched.Load(url, std::string(), maxItems);
  }

  DataFileLock lock(path);
  std::string error;
  bool unreadable = false;
  bool tookFresh = false;
  if (FileExists(path)) {
    // Read under the lock, also when the file appeared meanwhile: it is the newer truth.
    stored.m_strUrl = url;
    stored.m_nMaxItems = maxItems;
    error = stored.ReadDataFile(path);
    unreadable = !error.empty();
  } else if (fromFresh) {
    // A document merged into a copy of itself stays as it is and has no new item, so the feed's
    // document is taken whole instead of copied.
    stored = std::move(fresh);
    fresh.Clear();
    tookFresh = true;
  } else if (loaded) {
    stored = std::move(fetched);
    error = fetchedError;
  } else {
    // The file went away after it was seen (its channel was deleted): start from nothing.
    stored.m_strUrl = url;
    stored.m_nMaxItems = maxItems;
  }
  if (options.afterRead) options.afterRead();
  if (!error.empty()) stored.Clear();
  // What could not be read is kept as it was before anything is written over it.
  if (unreadable && KeepCopyBeside(path, "damaged").empty()) return store_texts::ReadFileFailed();
  if (!tookFresh) stored.Merge(fresh, newItems);
  const std::string saveError = stored.Save();
  // The validators describe the file only once it is saved; a failed save drops them, so that
  // the next update fetches the feed whole.
  if (options.validators) {
    if (saveError.empty()) {
      WriteHttpValidators(url, options.encoding, *options.validators);
    } else {
      RemoveHttpValidators(url);
    }
  }
  if (!saveError.empty()) newItems.clear();
  return saveError;
}

void UpdateThreadProc(std::unique_ptr<UpdateJob> job) {
  FrameMessageSink& frame = *job->pFrame;
  ChannelEntries& entries = *job->pEntries;
  std::shared_ptr<FetchBackoff> backoff = job->backoff;
  if (!backoff) backoff = std::make_shared<FetchBackoff>();

  if (job->prelude) job->prelude->Run(frame);

  std::vector<size_t> marked;
  std::vector<FetchTask> tasks;
  for (size_t j = 0; j < entries.size(); ++j) {
    const ChannelEntry& entry = entries[j];
    // A channel of the sync's server comes from the server alone (one it lost stays as it was).
    if (entry.bDeleted != 0 || entry.bUpdate == 0 || entry.nSyncFeedId != 0) continue;
    marked.push_back(j);
    tasks.push_back(FetchTask{entry.strLink, entry.strEncoding, entry.nMaxNewsNum, entry.strUser,
                              job->passwords.get()});
  }
  {
    ChannelPrefetcher prefetcher(std::move(tasks), *backoff, job->fetchAhead, job->stopRequested,
                                 job->aheadBytes);
    const size_t stepThreads = StepThreads(job->fetchAhead, marked.size(), job->mostSteps);
    StepSequencer sequencer(stepThreads, stepThreads);
    StepContext context{*job, marked, prefetcher, sequencer};
    std::vector<std::thread> steps;
    for (size_t i = 0; i < stepThreads; ++i)
      steps.emplace_back([&context] { RunSteps(context); });
    // The messages go out from here alone, channel by channel, in the order they were taken.
    for (size_t order = 0;; ++order) {
      size_t begun = 0;
      if (sequencer.WaitBegun(order, begun))
        Send(frame, WM_CHANNEL_UPDATING, static_cast<intptr_t>(begun), 0);
      StepResult result;
      if (!sequencer.Next(order, result)) break;
      if (!result.abandoned) {
        const auto index = static_cast<intptr_t>(result.index);
        for (FrameMessage& message : result.messages)
          frame.SendToFrame(std::move(message));
        entries[result.index].bUpdate = 0;
        Send(frame, WM_CHANNEL_UPDATING, index, 1);
      }
      const size_t task = result.task;
      result = StepResult();  // what it held goes before another channel is fetched
      if (job->trimEachChannel) malloc_trim(0);
      prefetcher.Release(task);
      sequencer.Sent(order);
    }
    for (std::thread& step : steps)
      step.join();
  }
  // What the batch's feeds took is given back to the system, so that a reader that stays open
  // does not keep the peak of its largest update.
  malloc_trim(0);
  Send(frame, WM_UPDATE_FINISHED);
}
