#pragma once

// The new-item notifier's queue and its timeline, apart from any widget: which notice shows,
// the two text lines, when the close check, the fade and the rotation run and what they do.
// The pop-up window and the three timers are reached through two small interfaces, so the
// whole timeline runs against a fake clock in tests.

#include <string>
#include <string_view>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "store/app_settings.h"
#include "store/channel_entry.h"

// One queued notice.
struct NewsTip {
  int nEntry = -1;  // the channel's record in the tree's entry array
  std::string strTitle;
  std::string strLink;
  int nLinkHash = 0;
  std::string strKey;  // the item's identity (store/item_identity.h): one notice per item
};

// The notifier's three timers; a started timer fires every `milliseconds` until stopped.
// Starting a running timer restarts its period.
class NewsTipTimers {
 public:
  enum Id { kCloseCheck = 1, kFade = 2, kRotation = 3 };
  virtual ~NewsTipTimers() = default;
  virtual void StartTimer(int id, int milliseconds) = 0;
  virtual void StopTimer(int id) = 0;
};

// What the timeline asks of the pop-up window and of the desktop around it.
class NewsTipView {
 public:
  virtual ~NewsTipView() = default;
  virtual bool IsTipVisible() const = 0;
  // Shows the pop-up on top of every window at `geometry`, without taking the focus.
  virtual void ShowTipAt(const QRect& geometry) = 0;
  // Brings a shown pop-up to the top again.
  virtual void KeepTipShown() = 0;
  virtual void HideTip() = 0;
  // 0 (clear) to 255 (opaque).
  virtual void SetTipOpacity(int alpha) = 0;
  virtual void RepaintTip() = 0;
  virtual bool CursorOverTitle() const = 0;
  virtual bool CursorOverTip() const = 0;
  // The screen without the taskbar, and the whole screen.
  virtual QRect WorkArea() const = 0;
  virtual QRect ScreenArea() const = 0;
  // False where a client cannot place or raise its own windows (a Wayland session).
  virtual bool CanPlaceTip() const = 0;
  // Where the pop-up cannot be shown: one notice through the desktop's notifications, if the
  // desktop has them; `link` is opened when the notice is clicked.
  virtual void Announce(const QString& countLine, const QString& titleLine,
                        const std::string& link) = 0;
};

class NewsTipState {
 public:
  static constexpr int kOpaque = 255;
  static constexpr int kCloseCheckMs = 3000;
  static constexpr int kFadeMs = 500;
  static constexpr int kFadeStep = 10;

  // `entries` (the tree's records) and `settings` are read when news arrives; both must
  // outlive this object. `tipSize` is the pop-up's size (its background's).
  NewsTipState(ChannelEntries& entries, const AppSettings& settings, NewsTipView& view,
               NewsTipTimers& timers, QSize tipSize);

  // Queues the items of channel `nEntry` that are not queued yet (same link hash and link, from
  // any channel), raises the channel's announced count by as many, and shows the pop-up or
  // keeps it showing. Nothing happens when ShowNews is off or `nEntry` names no record.
  void AddNews(const RssItemArray& items, int nEntry);
  void OnTimer(int id);
  // The mouse moved over the pop-up: a close check or a fade in progress gives way.
  void OnMouseMove();
  // The pin button: pinned, the pop-up stays (still rotating) until unpinned or closed.
  void OnPin();
  // The close button: everything stops, the pop-up goes and the queue is emptied.
  void OnClose();
  // Every channel's announced count back to 0; the queue emptied.
  void ClearTips();

  const std::vector<NewsTip>& Tips() const { return m_tips; }
  // The notice being shown, or null.
  const NewsTip* CurrentTip() const;
  int CurrentIndex() const { return m_nCurTip; }
  bool IsPinned() const { return m_bPinned; }
  bool IsClosing() const { return m_bClosing; }
  const QString& CountLine() const { return m_strCountLine; }
  const QString& TitleLine() const { return m_strTitleLine; }

 private:
  void ShowTip();
  void ShowNextTip();
  void KeepShowing();
  void Hide();
  void BuildTexts(const NewsTip& tip);
  void AnnounceQueue();
  bool IsQueued(const std::string& key) const;
  int RotationMs() const;

  ChannelEntries& m_entries;
  const AppSettings& m_settings;
  NewsTipView& m_view;
  NewsTipTimers& m_timers;
  QSize m_size;

  std::vector<NewsTip> m_tips;
  int m_nCurTip = -1;
  bool m_bPinned = false;
  bool m_bClosing = false;
  int m_nAlpha = kOpaque;
  int m_nFadeAlpha = kOpaque;
  QString m_strCountLine;
  QString m_strTitleLine;
};

// The pop-up's top-left corner beside the taskbar: bottom-right of the work area, except
// bottom-left with the taskbar at the left and top-right with it at the top.
QPoint PlaceNewsTip(const QRect& work, const QRect& screen, const QSize& tip);

// A channel name as the count line shows it: at most 8 bytes, cut at a character boundary and
// followed by "..." when the name is longer.
std::string ShortChannelName(std::string_view name);

// "\"%s\"有%d条新消息,共有%d条新消息。" for the channel, its count and the queue's length.
QString NewsCountLine(std::string_view channelName, int channelCount, int queuedCount);
