// Soak: the update workers and the reader's saves racing over the same data files for hours.
//
//   soak [ROUNDS] [--channels N] [--limit ITEMS]
//
// Every 100 ms a round begins: the feeds of the loopback server change (each channel publishes
// three new items; a feed lists its nine newest, oldest first), and the two update workers of
// an UpdateController are started, "全部更新" in the command slot and the timer's tick in the
// automatic slot, each unless its last run is still going. Their messages are handled on a
// thread of their own, as the window's thread would. Meanwhile a reader thread keeps a channel's
// document as the window shows it, marks random items read and saves them with SaveReadFlags.
//
// At the end, for each channel's data file: every item marked read and still stored is still
// read; no item is marked read that was not; no announced new item is missing unless the item
// limit trimmed it (the file is in publication order, so only items older than the oldest kept
// one may be gone), and none was announced twice (it would have been lost and fetched again).
// Memory is flat: the peak resident size over the last tenth of the rounds is within 5 % of the
// second tenth's, by which time every file is at its limit. Prints the figures; exit status 1
// when a check fails.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "fetch/update_controller.h"
#include "platform/paths.h"
#include "store/data_file_name.h"
#include "store/read_flag_save.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace {

constexpr int kNewPerRound = 3;
constexpr int kFeedWindow = 9;  // items a feed lists; below the limit, so none is trimmed
constexpr auto kRoundLength = std::chrono::milliseconds(100);

std::string ItemLink(int channel, int n) {
  return "http://soak.example/c" + std::to_string(channel) + "/" + std::to_string(n);
}

// The item number of a link made by ItemLink, or -1.
int ItemNumber(const std::string& link) {
  const size_t slash = link.rfind('/');
  return slash == std::string::npos ? -1 : std::atoi(link.c_str() + slash + 1);
}

// The feed of `channel` in round `round`: its newest items, oldest first.
std::string Feed(int channel, int round) {
  const int end = (round + 1) * kNewPerRound;
  const int begin = end > kFeedWindow ? end - kFeedWindow : 0;
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel>";
  text += "<title>soak " + std::to_string(channel) + "</title><link>http://soak.example/</link>";
  text += "<description>round " + std::to_string(round) + "</description>";
  for (int n = begin; n < end; ++n) {
    text += "<item><title>item " + std::to_string(n) + "</title><link>" + ItemLink(channel, n) +
            "</link><description>" + std::string(400, 'a' + n % 26) +
            "</description><pubDate>Thu, 02 Dec 2004 18:20:30 GMT</pubDate></item>";
  }
  return text + "</channel></rss>\n";
}

// A small count per channel and item number, allocated whole at the start, so the soak's own
// bookkeeping does not grow with the rounds it measures.
class ItemCounts {
 public:
  ItemCounts(int channels, int items)
      : counts_(static_cast<size_t>(channels), std::vector<uint8_t>(static_cast<size_t>(items))) {}
  void Add(int channel, int n) {
    if (!Valid(channel, n)) return;
    uint8_t& count = counts_[static_cast<size_t>(channel)][static_cast<size_t>(n)];
    if (count < 255) ++count;
  }
  int Get(int channel, int n) const {
    return Valid(channel, n) ? counts_[static_cast<size_t>(channel)][static_cast<size_t>(n)] : 0;
  }
  int Items() const { return static_cast<int>(counts_[0].size()); }
  int Total() const {
    int total = 0;
    for (const auto& channel : counts_)
      total += static_cast<int>(
          std::count_if(channel.begin(), channel.end(), [](uint8_t count) { return count > 0; }));
    return total;
  }

 private:
  bool Valid(int channel, int n) const {
    return channel >= 0 && channel < static_cast<int>(counts_.size()) && n >= 0 && n < Items();
  }
  std::vector<std::vector<uint8_t>> counts_;
};

size_t ResidentBytes() {
  long pages = 0;
  long resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The frame stand-in: each message is handed to a thread of its own, and the worker waits until
// that thread has handled it, as with the window's blocking queued call.
class ThreadedFrameSink : public FrameMessageSink {
 public:
  ThreadedFrameSink(int channels, int items)
      : announced(channels, items), thread_([this] { Run(); }) {}
  ~ThreadedFrameSink() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void SendToFrame(FrameMessage message) override {
    std::promise<void> handled;
    std::future<void> done = handled.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back({std::move(message), std::move(handled)});
    }
    wake_.notify_all();
    done.wait();
  }

  // Read by the main thread once the workers have stopped (or, for `finished`, at any time).
  std::atomic<int> finished{0};
  ItemCounts announced;  // times each item was announced as new
  int newItems = 0;
  int docs = 0;
  std::vector<std::string> errors;

 private:
  struct Pending {
    FrameMessage message;
    std::promise<void> handled;
  };

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Pending pending = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      Handle(pending.message);
      pending.handled.set_value();
      lock.lock();
    }
  }

  void Handle(const FrameMessage& message) {
    switch (message.msg) {
      case WM_NEW_ITEMS:
        for (const RssItem& item : *message.items) {
          announced.Add(static_cast<int>(message.lParam), ItemNumber(item.m_strLink));
          ++newItems;
        }
        break;
      case WM_CHANNEL_DOC:
        ++docs;
        break;
      case WM_UPDATE_ERROR:
        errors.push_back(*message.text);
        break;
      case WM_UPDATE_FINISHED:
        ++finished;
        break;
      default:
        break;
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

// The window's side: shows a channel's document, marks items read and saves them.
class Reader {
 public:
  Reader(const ChannelEntries& entries, int items, unsigned seed)
      : markedRead(static_cast<int>(entries.size()), items), entries_(entries), random_(seed) {}

  void Run(const std::atomic<bool>& stop) {
    CRssDoc doc;
    while (!stop.load()) {
      if (doc.m_items.empty() || Pick(4) == 0) Show(doc, Pick(static_cast<int>(entries_.size())));
      if (doc.m_items.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const int pos = Pick(doc.GetItemCount());
      doc.MarkRead(pos);
      const int n = ItemNumber(doc.GetItem(pos).m_strLink);
      // The document stays on screen a while; the workers merge into its file meanwhile.
      std::this_thread::sleep_for(std::chrono::milliseconds(Pick(20)));
      markedRead.Add(channel_, n);  // a failed save keeps the flag in the document for the next
      (SaveReadFlags(doc).empty() ? saves : failedSaves)++;
    }
  }

  ItemCounts markedRead;
  int saves = 0;
  int failedSaves = 0;

 private:
  int Pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  void Show(CRssDoc& doc, int channel) {
    const ChannelEntry& entry = entries_[static_cast<size_t>(channel)];
    channel_ = channel;
    doc = CRssDoc();
    doc.SetMaxItems(entry.nMaxNewsNum);
    doc.ReadDataFile(DataFilePath(entry.strLink));
    if (doc.m_strUrl.empty()) doc.m_items.clear();  // no file yet: nothing to show
  }

  const ChannelEntries& entries_;
  int channel_ = 0;  // the channel `doc` shows
  std::mt19937 random_;
};

struct Options {
  int rounds = 1000;
  int channels = 4;
  int limit = 60;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--channels" || arg == "--limit") && i + 1 < argc) {
      (arg == "--channels" ? options.channels : options.limit) = std::atoi(argv[++i]);
    } else if (!arg.empty() && arg[0] != '-') {
      options.rounds = std::atoi(arg.c_str());
    } else {
      return false;
    }
  }
  return options.rounds >= 20 && options.channels > 0 && options.limit > kFeedWindow;
}

// Peak of `samples` over [begin, end).
size_t Peak(const std::vector<size_t>& samples, size_t begin, size_t end) {
  size_t peak = 0;
  for (size_t i = begin; i < end; ++i)
    peak = std::max(peak, samples[i]);
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: soak [ROUNDS>=20] [--channels N] [--limit ITEMS>%d]\n",
                 kFeedWindow);
    return 2;
  }
  TempDir home;
  SetAppDirOverride(home.Path());
  EnsureDirectory(GetDataDir());
  setenv("no_proxy", "*", 1);

  std::atomic<int> round{0};
  HttpTestServer server;
  ChannelEntries entries;
  for (int c = 0; c < options.channels; ++c) {
    const std::string path = "/feed" + std::to_string(c) + ".xml";
    server.Serve(path, [c, &round] {
      HttpTestServer::Response response;
      response.body = Feed(c, round.load());
      return response;
    });
    ChannelEntry entry;
    entry.strName = "soak " + std::to_string(c);
    entry.strLink = server.Url(path);
    entry.nTTU = 15;  // due at every tick
    entry.nMaxNewsNum = options.limit;
    entries.push_back(entry);
  }

  const int items = options.rounds * kNewPerRound + kFeedWindow;  // every item ever published
  ThreadedFrameSink frame(options.channels, items);
  std::vector<size_t> resident(static_cast<size_t>(options.rounds));
  int started[2] = {0, 0};
  Reader reader(entries, items, 42);
  std::atomic<bool> stopReader{false};
  const auto begin = std::chrono::steady_clock::now();
  {
    UpdateController controller(frame);
    CRssDoc shown;  // the controller's shown document: none (the reader keeps its own)
    std::thread readerThread([&] { reader.Run(stopReader); });
    int finishedSeen = 0;
    auto next = begin;
    for (int r = 0; r < options.rounds; ++r) {
      round = r;
      if (frame.finished.load() != finishedSeen) {
        finishedSeen = frame.finished.load();
        controller.OnUpdateFinished();
      }
      if (controller.OnUpdateAll(entries, shown)) ++started[0];
      const bool autoBusy = controller.m_hAutoUpdateThread.Busy();
      controller.OnTimer(kUpdateTimerId, entries, shown);
      if (!autoBusy) ++started[1];
      resident[static_cast<size_t>(r)] = ResidentBytes();
      next += kRoundLength;
      std::this_thread::sleep_until(next);
    }
    stopReader = true;
    readerThread.join();
    while (controller.AnyBusy())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

  // The checks, channel by channel.
  int stored = 0;
  int readKept = 0;
  int readLost = 0;
  int readSpurious = 0;
  int newLost = 0;
  int announcedTwice = 0;
  int outOfOrder = 0;
  int fetches = 0;
  for (int c = 0; c < options.channels; ++c) {
    const ChannelEntry& entry = entries[static_cast<size_t>(c)];
    fetches += server.Hits(entry.strLink.substr(entry.strLink.rfind('/')));
    CRssDoc doc;
    doc.ReadDataFile(DataFilePath(entry.strLink));
    stored += doc.GetItemCount();
    std::vector<bool> kept(static_cast<size_t>(items));
    int oldest = -1;
    int last = -1;
    for (const RssItem& item : doc.m_items) {
      const int n = ItemNumber(item.m_strLink);
      if (n >= 0 && n < items) kept[static_cast<size_t>(n)] = true;
      if (oldest < 0) oldest = n;
      if (n <= last) ++outOfOrder;
      last = n;
      const bool marked = reader.markedRead.Get(c, n) > 0;
      if (marked) (item.m_bRead ? readKept : readLost)++;
      if (!marked && item.m_bRead) ++readSpurious;
    }
    const bool full = doc.GetItemCount() >= options.limit;
    for (int n = 0; n < items; ++n) {
      const int times = frame.announced.Get(c, n);
      if (times > 1) ++announcedTwice;
      if (times > 0 && !kept[static_cast<size_t>(n)] && (!full || n > oldest)) ++newLost;
    }
  }

  const size_t tenth = resident.size() / 10;
  const size_t second = Peak(resident, tenth, 2 * tenth);
  const size_t lastTenth = Peak(resident, resident.size() - tenth, resident.size());
  const double growth = second ? 100.0 * (static_cast<double>(lastTenth) / second - 1.0) : 0;
  const bool flat = lastTenth <= second + second / 20;
  const bool ok = readLost == 0 && readSpurious == 0 && newLost == 0 && announcedTwice == 0 &&
                  outOfOrder == 0 && frame.errors.empty() && reader.failedSaves == 0 && flat;

  std::printf("rounds                %d in %.1f s (%d channels, limit %d items)\n", options.rounds,
              seconds, options.channels, options.limit);
  std::printf("workers started       %d command, %d timer; %d finished\n", started[0], started[1],
              frame.finished.load());
  std::printf("feed fetches          %d; %d new items announced; %d documents sent\n", fetches,
              frame.newItems, frame.docs);
  std::printf("reader saves          %d (%d failed), %d items marked read\n", reader.saves,
              reader.failedSaves, reader.markedRead.Total());
  std::printf("stored at the end     %d items; %d of them marked read and still read\n", stored,
              readKept);
  std::printf("read flags lost       %d (and %d set that were never marked)\n", readLost,
              readSpurious);
  std::printf("new items lost        %d; announced twice %d; out of order %d\n", newLost,
              announcedTwice, outOfOrder);
  std::printf(
      "update errors         %d%s%s\n", static_cast<int>(frame.errors.size()),
      frame.errors.empty() ? "" : ", first: ", frame.errors.empty() ? "" : frame.errors[0].c_str());
  std::printf("peak resident         second tenth %.2f MiB, last tenth %.2f MiB (%+.1f %%): %s\n",
              second / 1048576.0, lastTenth / 1048576.0, growth, flat ? "flat" : "GROWING");
  std::printf("%s\n", ok ? "soak: passed" : "soak: FAILED");
  return ok ? 0 : 1;
}
