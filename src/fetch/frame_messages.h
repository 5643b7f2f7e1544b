#pragma once

// The program's private window messages and the one way workers send them to the main frame.

#include <cstdint>
#include <memory>
#include <string>

#include "store/rss_doc.h"

constexpr int WM_USER = 1024;

enum FrameMessageId : int {
  WM_TRAYNOTIFY = WM_USER + 100,         // 1124 tray icon; lParam: the mouse message
  WM_CHANNEL_UPDATING = WM_USER + 101,   // 1125 wParam: channel index; lParam: 0 begins, 1 ended
  WM_CHANNEL_DOC = WM_USER + 102,        // 1126 doc: the channel's merged and saved document
  WM_CHANNEL_UPDATED = WM_USER + 103,    // 1127 wParam: channel index
  WM_NEW_ITEMS = WM_USER + 104,          // 1128 items: copies of the new items; lParam: index
  WM_UPDATE_FINISHED = WM_USER + 105,    // 1129 once, at a worker's end
  WM_ADD_CHANNEL = WM_USER + 106,        // 1130 text: a channel address
  WM_DOWNLOAD_PROGRESS = WM_USER + 107,  // 1131 to the wizard; wParam: code | percent << 16
  WM_UPDATE_ERROR = WM_USER + 108,       // 1132 text: a failure message
  // 1133 wParam: channel index; text: the address its server moved it to for good (301/308),
  // which its data file now bears
  WM_CHANNEL_MOVED = WM_USER + 109,
  WM_CHANNEL_GONE = WM_USER + 110,  // 1134 wParam: channel index; lParam: its ChannelGone now
};

// One message with its arguments. A heap payload belongs to the receiver once it is sent.
struct FrameMessage {
  int msg = 0;
  intptr_t wParam = 0;
  intptr_t lParam = 0;
  std::unique_ptr<CRssDoc> doc;
  std::unique_ptr<RssItemArray> items;
  std::unique_ptr<std::string> text;
};

// Where workers send their messages: the main frame, or a stand-in.
class FrameMessageSink {
 public:
  virtual ~FrameMessageSink() = default;
  // Delivers the message and returns only once its handler has returned.
  virtual void SendToFrame(FrameMessage message) = 0;
};
