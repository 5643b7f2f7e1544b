#pragma once

// What the update tests share: a frame that records the messages it is sent, feeds to serve,
// and a state folder per test.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fetch/frame_messages.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/channel_entry.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

// Records every message as a line, the way gleanpost-cli prints it: "1125 0 0", "1128 0 2",
// "1126 <url> <unread> <total>", "1127 0", "1132 <text in UTF-8>", "1129". Can be told to hold
// each sender until released.
class RecordingFrame : public FrameMessageSink {
 public:
  void SendToFrame(FrameMessage m) override {
    std::unique_lock<std::mutex> lock(mutex_);
    lines_.push_back(Line(m));
    if (m.doc) docs_.push_back(*m.doc);
    if (m.items) newItems_.push_back(*m.items);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !holding_; });
  }

  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = false;
    changed_.notify_all();
  }
  // Waits until `count` messages have come; false after two seconds without them.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(2), [&] { return lines_.size() >= count; });
  }

  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::vector<CRssDoc> docs_;
  std::vector<RssItemArray> newItems_;

 private:
  static std::string Line(const FrameMessage& m) {
    std::string line = std::to_string(m.msg);
    switch (m.msg) {
      case WM_CHANNEL_UPDATING:
        return line + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam);
      case WM_NEW_ITEMS:
        return line + " " + std::to_string(m.lParam) + " " + std::to_string(m.items->size());
      case WM_CHANNEL_DOC:
        return line + " " + AnsiToUtf8(m.doc->m_strUrl) + " " +
               std::to_string(m.doc->GetUnreadCount()) + " " +
               std::to_string(m.doc->GetItemCount());
      case WM_CHANNEL_UPDATED:
        return line + " " + std::to_string(m.wParam);
      case WM_UPDATE_ERROR:
        return line + " " + AnsiToUtf8(*m.text);
      case WM_CHANNEL_MOVED:
        return line + " " + std::to_string(m.wParam) + " " + AnsiToUtf8(*m.text);
      case WM_CHANNEL_GONE:
        return line + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam);
      default:
        return line;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  std::vector<std::string> lines_;
};

// An RSS text with one item per link.
inline std::string FeedWithLinks(const std::vector<std::string>& links) {
  std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss><channel><title>t</title>";
  for (const std::string& link : links) {
    feed += "<item><title>" + link + "</title><link>" + link + "</link><pubDate>d</pubDate></item>";
  }
  return feed + "</channel></rss>";
}

inline ChannelEntry Channel(const std::string& name, const std::string& link, int marked = 1) {
  ChannelEntry entry;
  entry.strName = Utf8ToAnsi(name, true);
  entry.strLink = link;
  entry.bUpdate = marked;
  return entry;
}

// A state folder with its data folder, for the life of the test.
class StateFolder {
 public:
  StateFolder() : home_("GLEANPOST_HOME", dir_.Path()) { EnsureDirectory(GetDataDir()); }
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
  EnvGuard home_;
};

// Waits until `done` holds, for at most five seconds.
template <typename Predicate>
bool Eventually(Predicate done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}
