/*
 * Queues notices for new items and runs the pop-up's timeline over them. AddNews appends the
 * unseen items, then sends one desktop announcement where the window cannot be placed, opens the
 * pop-up, or keeps the open one up. From there OnTimer drives the rest: rotation ticks step
 * through the queue, a completed cycle starts the close check, the check starts the fade, and the
 * end of the fade hides the pop-up and empties the queue. Mouse movement and the pin button break
 * into that chain.
 */
#include "shell/news_tip_state.h"

#include <algorithm>

#include "platform/qt_text.h"
#include "platform/text.h"
#include "store/item_identity.h"

namespace {

constexpr size_t kShortNameBytes = 8;

}  // namespace

NewsTipState::NewsTipState(ChannelEntries& entries, const AppSettings& settings, NewsTipView& view,
                           NewsTipTimers& timers, QSize tipSize)
    : m_entries(entries), m_settings(settings), m_view(view), m_timers(timers), m_size(tipSize) {}

const NewsTip* NewsTipState::CurrentTip() const {
  if (m_nCurTip < 0 || m_nCurTip >= static_cast<int>(m_tips.size())) return nullptr;
  return &m_tips[static_cast<size_t>(m_nCurTip)];
}

bool NewsTipState::IsQueued(const std::string& key) const {
  return std::any_of(m_tips.begin(), m_tips.end(),
                     [&key](const NewsTip& tip) { return tip.strKey == key; });
}

void NewsTipState::AddNews(const RssItemArray& items, int nEntry) {
  if (m_settings.m_bShowNews == 0) return;
  if (nEntry < 0 || nEntry >= static_cast<int>(m_entries.size())) return;
  int added = 0;
  for (const RssItem& item : items) {
    std::string key = ItemKey(item);
    // Items pushed earlier in this loop are seen too, so a duplicate inside one batch is also
    // dropped.
    if (IsQueued(key)) continue;
    m_tips.push_back(
        NewsTip{nEntry, item.m_strTitle, item.m_strLink, item.m_nLinkHash, std::move(key)});
    ++added;
  }
  // Raised before anything is shown, because BuildTexts reads this count. Skipped duplicates do
  // not count: three items, one of them already queued, add 2.
  m_entries[static_cast<size_t>(nEntry)].nNewNewsNum += added;
  if (!m_view.CanPlaceTip()) {
    AnnounceQueue();
    return;
  }
  if (m_view.IsTipVisible()) {
    KeepShowing();
  } else {
    ShowTip();
  }
}

// Without a pop-up, a batch is told at once and then leaves the queue as a faded pop-up would,
// so later items of the same links are announced again.
void NewsTipState::AnnounceQueue() {
  if (m_tips.empty()) return;
  // Only the front notice is announced; the count line speaks for the others. The texts must be
  // built before ClearTips, which zeroes the count they quote.
  BuildTexts(m_tips.front());
  m_view.Announce(m_strCountLine, m_strTitleLine, m_tips.front().strLink);
  ClearTips();
  m_strCountLine.clear();
  m_strTitleLine.clear();
}

int NewsTipState::RotationMs() const {
  // NewsTime 0 (a value from outside the settings' range) would rotate without pause.
  return std::max(m_settings.m_nNewsTime, 1) * 1000;
}

void NewsTipState::ShowTip() {
  m_nAlpha = kOpaque;
  m_bClosing = false;
  m_strCountLine.clear();
  m_strTitleLine.clear();
  const QPoint corner = PlaceNewsTip(m_view.WorkArea(), m_view.ScreenArea(), m_size);
  // A finished fade leaves the window nearly clear, so the opacity is restored before it is shown.
  m_view.SetTipOpacity(m_nAlpha);
  m_view.ShowTipAt(QRect(corner, m_size));
  // ShowNextTip increments first, so -1 makes it begin at notice 0.
  m_nCurTip = -1;
  ShowNextTip();
  m_timers.StartTimer(NewsTipTimers::kRotation, RotationMs());
}

void NewsTipState::ShowNextTip() {
  if (m_tips.empty()) return;
  if (m_view.CursorOverTitle()) return;  // the notice under the pointer stays
  ++m_nCurTip;
  // With three notices, index 3 wraps to 0. A single notice wraps on its first rotation tick. The
  // m_bClosing test below matters because starting a running timer restarts its period: with a
  // rotation shorter than the close check, repeated wraps would keep putting the check off.
  if (m_nCurTip >= static_cast<int>(m_tips.size())) {
    m_nCurTip %= static_cast<int>(m_tips.size());
    // A full cycle has been shown.
    if (!m_bPinned && !m_bClosing) {
      m_timers.StartTimer(NewsTipTimers::kCloseCheck, kCloseCheckMs);
      m_bClosing = true;
    }
  }
  BuildTexts(m_tips[static_cast<size_t>(m_nCurTip)]);
  m_view.RepaintTip();
}

void NewsTipState::BuildTexts(const NewsTip& tip) {
  // nEntry was range-checked when the notice was queued, so the record array must not shrink while
  // notices wait.
  const ChannelEntry& entry = m_entries[static_cast<size_t>(tip.nEntry)];
  m_strTitleLine = ToQString(WithoutBidiControls(tip.strTitle));
  m_strCountLine = NewsCountLine(entry.strName, entry.nNewNewsNum, static_cast<int>(m_tips.size()));
}

// Undoes a fade by restoring m_nAlpha, which the fade never changes. A running close check is left
// alone, so the pop-up can still fade later; with m_bClosing false, the next wrap may start the
// check again.
void NewsTipState::KeepShowing() {
  m_view.SetTipOpacity(m_nAlpha);
  m_view.KeepTipShown();
  m_timers.StopTimer(NewsTipTimers::kFade);
  m_bClosing = false;
}

void NewsTipState::Hide() {
  m_view.HideTip();
  // The timers repeat until stopped, so one left running would go on ticking for a hidden pop-up.
  for (int id : {NewsTipTimers::kCloseCheck, NewsTipTimers::kFade, NewsTipTimers::kRotation})
    m_timers.StopTimer(id);
  m_bClosing = false;
  ClearTips();
}

void NewsTipState::OnTimer(int id) {
  switch (id) {
    case NewsTipTimers::kRotation:
      ShowNextTip();
      break;
    case NewsTipTimers::kCloseCheck:
      if (m_view.CursorOverTip()) break;  // wait for the next tick
      m_timers.StopTimer(NewsTipTimers::kCloseCheck);
      // The fade counts down its own copy, so KeepShowing can return to the full value.
      m_nFadeAlpha = m_nAlpha;
      m_timers.StartTimer(NewsTipTimers::kFade, kFadeMs);
      m_bClosing = true;
      break;
    case NewsTipTimers::kFade:
      // From 255, 25 ticks lower the opacity to 5 and the 26th hides the pop-up, about 13 seconds
      // at 500 ms each.
      if (m_nFadeAlpha > kFadeStep) {
        m_nFadeAlpha -= kFadeStep;
        m_view.SetTipOpacity(m_nFadeAlpha);
      } else {
        Hide();
      }
      break;
    default:
      break;
  }
}

void NewsTipState::OnMouseMove() {
  if (m_bClosing) KeepShowing();
}

void NewsTipState::OnPin() {
  m_bPinned = !m_bPinned;
  if (m_bPinned) {
    KeepShowing();
    // KeepShowing stops only the fade; a pending close check would otherwise still fade a pinned
    // pop-up.
    m_timers.StopTimer(NewsTipTimers::kCloseCheck);
    m_timers.StopTimer(NewsTipTimers::kFade);
  } else {
    m_timers.StartTimer(NewsTipTimers::kCloseCheck, kCloseCheckMs);
  }
}

void NewsTipState::OnClose() { Hide(); }

void NewsTipState::ClearTips() {
  for (ChannelEntry& entry : m_entries)
    entry.nNewNewsNum = 0;
  m_tips.clear();
  m_nCurTip = -1;
}

QPoint PlaceNewsTip(const QRect& work, const QRect& screen, const QSize& tip) {
  // x + width is used because QRect::right() is one pixel less. With a 1920x1080 screen at the
  // origin, a work area 1040 high and a 200x100 tip, the corner is (1720, 940).
  const int workRight = work.x() + work.width();
  const int workBottom = work.y() + work.height();
  const bool narrower = work.width() < screen.width();
  const bool lower = work.height() < screen.height();
  if (narrower && work.x() == screen.x())  // taskbar at the right
    return QPoint(workRight - tip.width(), workBottom - tip.height());
  if (narrower)  // at the left
    return QPoint(work.x(), workBottom - tip.height());
  if (lower && work.y() != screen.y())  // at the top
    return QPoint(workRight - tip.width(), work.y());
  return QPoint(workRight - tip.width(), workBottom - tip.height());  // at the bottom, or hidden
}

std::string ShortChannelName(std::string_view name) {
  if (name.size() <= kShortNameBytes) return std::string(name);
  size_t end = 0;
  while (end < name.size()) {
    const size_t next = end + CharLengthAt(name, end);
    // With three-byte characters the ends fall at 3, 6 and 9; 9 is over the limit, so 6 bytes are
    // kept and the dots follow.
    if (next > kShortNameBytes) break;
    end = next;
  }
  return std::string(name.substr(0, end)) + "...";
}

QString NewsCountLine(std::string_view channelName, int channelCount, int queuedCount) {
  // One pass, so a name holding "%2" stays as written.
  return QStringLiteral("\"%1\"有%2条新消息,共有%3条新消息。")
      .arg(ToQString(ShortChannelName(WithoutBidiControls(channelName))),
           QString::number(channelCount), QString::number(queuedCount));
}
