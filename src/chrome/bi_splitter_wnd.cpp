/*
 * Divides a widget between two panes with a bar, side by side or one above the other. Calls that
 * set, show, hide or collapse a pane change its state and then run RecalcLayout, which works out
 * the rectangles from that state and moves the pane windows. The split is kept as a position
 * together with the size it was set at, so that a resize can derive the new one. A pane may itself
 * be a splitter; showing or hiding it as a whole is then left to the parent splitter.
 */
#include "chrome/bi_splitter_wnd.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFrame>
#include <QResizeEvent>

namespace {

// A rectangle from its edges, right and bottom exclusive; an inverted one becomes empty.
QRect MakeRect(int left, int top, int right, int bottom) {
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}
// QRect::right() gives the last pixel inside: 14 for x 10 and width 5, where this gives 15. With
// exclusive edges, neighbouring rectangles meet without a gap or an overlap.
int Right(const QRect& rc) { return rc.x() + rc.width(); }
int Bottom(const QRect& rc) { return rc.y() + rc.height(); }
bool IsPaneIndex(int index) { return index == 0 || index == 1; }

}  // namespace

CBiSplitterWnd::CBiSplitterWnd(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  // The hot frame of the highlight button style and the glyphs' background keep the colours the
  // system had when the splitter was made.
  m_clrHotFace = palette().color(QPalette::Button);
  m_clrHotFrame = palette().color(QPalette::Highlight);
  MakeDrawingResources();
}

CBiSplitterWnd::~CBiSplitterWnd() = default;

bool CBiSplitterWnd::Create(QWidget* parent, int style, int id) {
  if (parent == nullptr) return false;
  setParent(parent);
  // Left hidden and without a size: SetPane shows the splitter once it has a visible pane, and
  // RecalcLayout does nothing until a size arrives.
  hide();
  setGeometry(QRect());
  m_nStyle = style;
  setObjectName(QStringLiteral("splitter%1").arg(id));
  setProperty("childId", id);
  // The splitter draws its own borders; a framed parent would draw a second one around it.
  if (auto* frame = qobject_cast<QFrame*>(parent)) frame->setFrameShape(QFrame::NoFrame);
  MakeDrawingResources();
  return true;
}

// The new splitter is only a child of this one. It becomes a pane when the caller hands it to
// SetPane; until then ShowPane and HidePane do not find it.
CBiSplitterWnd* CBiSplitterWnd::CreateNestedSplitter(int id, int style) {
  auto* splitter = new CBiSplitterWnd();
  splitter->m_bAutoDelete = true;
  splitter->Create(this, style, id);
  return splitter;
}

void CBiSplitterWnd::SetPane(int index, int flags, const QString& caption, QWidget* window) {
  if (!IsPaneIndex(index)) return;
  Pane& pane = m_panes[index];
  pane.flags = flags;
  pane.caption = caption;
  if (window != nullptr) {
    window->setParent(this);
    window->setGeometry(pane.rcWindow);
    // Pane contents are shown from the start, as a view created visible would be.
    window->setVisible(pane.visible && !pane.collapsed);
  }
  pane.window = window;
  if (pane.visible && isHidden()) show();
  RecalcLayout();
  SetActivePane(index);
}

void CBiSplitterWnd::SetBarWidth(int pixels) {
  m_nBarWidth = pixels;
  RecalcLayout();
}

void CBiSplitterWnd::SetPosition(int pixels) {
  m_nPosition = m_nSavedPosition = pixels;
  m_nSavedSize = ClientSize();
  RecalcLayout();
}

void CBiSplitterWnd::SetPositionFromEnd(int pixels) {
  m_nSavedSize = ClientSize();
  m_nPosition = m_nSavedPosition = m_nSavedSize - pixels;
  RecalcLayout();
}

int CBiSplitterWnd::BorderWidth(int flags) { return std::min(flags & kBorderMask, 2); }

int CBiSplitterWnd::CaptionFrameLines(int flags) {
  if (flags & kCaptionFrame2) return 2;
  return (flags & kCaptionFrame1) ? 1 : 0;
}

int CBiSplitterWnd::CaptionBarHeight(int flags) const {
  if (flags & kSmallCaption) return m_cySmCaption;
  if (flags & kCaption) return m_cyCaption;
  return 0;
}

// Works inwards from rc: border, then caption bar, then what is left for the window. With rc 200
// by 100 at the origin, a border of 1, one frame line, a bar of 18 and 3D borders, the caption
// runs from (1, 1) to (199, 21), the close button from (180, 2) to (198, 20) and the window from
// (1, 21) to (199, 99).
void CBiSplitterWnd::LayoutPane(int index, const QRect& rc) {
  Pane& pane = m_panes[index];
  const int b = BorderWidth(pane.flags);
  const int c = CaptionFrameLines(pane.flags);
  const int m = CaptionBarHeight(pane.flags);
  const bool threeD = (m_nStyle & k3DBorders) != 0;
  pane.rcPane = rc;
  pane.rcCaption = QRect();
  pane.close.rect = QRect();
  int captionHeight = 0;
  if (m > 0) {
    const int top = rc.y() + b;
    const int bottom = top + (threeD ? 2 * c : c) + m;
    pane.rcCaption = MakeRect(rc.x() + b, top, Right(rc) - b, bottom);
    captionHeight = bottom - top;
    const bool roomForClose = (Right(rc) - b) - 2 * c - b - rc.x() >= m;
    if ((pane.flags & kCloseButton) && roomForClose) {
      const int right = Right(pane.rcCaption) - c;
      const int buttonTop = top + (threeD ? c : 0);
      pane.close.rect = MakeRect(right - m, buttonTop, right, buttonTop + m);
    }
  }
  pane.rcWindow = MakeRect(rc.x() + b, rc.y() + b + captionHeight, Right(rc) - b, Bottom(rc) - b);
}

void CBiSplitterWnd::LayoutSplit(int size) {
  // No reference size yet: the position counts as set for this size. This also keeps kScale below
  // from dividing by zero.
  if (m_nSavedSize == 0) m_nSavedSize = size;
  switch (m_nStyle & kResizeMask) {
    case kKeepSecond:
      // The whole change goes to pane 0: 300 set at size 1000 becomes 400 at 1100. The result is
      // saved before the limits below are applied, so shrinking the splitter too far and growing
      // it back returns the bar to its place.
      m_nPosition = m_nSavedPosition + (size - m_nSavedSize);
      m_nSavedSize = size;
      m_nSavedPosition = m_nPosition;
      break;
    case kScale:
      // The saved pair is left alone, so rounding does not add up over many resizes: 300 saved at
      // 1000 gives 330 at 1100 and 300 again at 1000.
      m_nPosition = static_cast<int>(
          std::lround(static_cast<double>(m_nSavedPosition) * size / m_nSavedSize));
      break;
    default:
      break;
  }
  const int low = 2 * BorderWidth(m_panes[0].flags);
  if (m_nPosition < low) m_nPosition = low;
  const int high = size - (2 * BorderWidth(m_panes[1].flags) + m_nBarWidth);
  // Applied last, so the upper limit wins when there is no room for both. The position may then go
  // below zero (size 2, bar 6, no borders: -4), and MakeRect turns the pane into an empty
  // rectangle.
  if (m_nPosition > high) m_nPosition = high;

  const int pos = m_nPosition;
  const int end = pos + m_nBarWidth;
  if (IsSideBySide()) {
    LayoutPane(0, MakeRect(0, 0, pos, height()));
    m_rcBar = MakeRect(pos, 0, end, height());
    LayoutPane(1, MakeRect(end, 0, width(), height()));
  } else {
    LayoutPane(0, MakeRect(0, 0, width(), pos));
    m_rcBar = MakeRect(0, pos, width(), end);
    LayoutPane(1, MakeRect(0, end, width(), height()));
  }
}

void CBiSplitterWnd::LayoutArrows() {
  for (int i = 0; i < 2; ++i) {
    Button& arrow = m_arrows[i];
    if ((m_panes[i].flags & (kLargeArrow | kSmallArrow)) == 0) {
      arrow.rect = QRect();
    } else if (IsSideBySide()) {
      const int top = m_rcBar.y() + m_rcBar.height() / 2 - 2 * m_cxSize + 3 * i * m_cySize;
      arrow.rect = QRect(m_rcBar.x(), top, m_rcBar.width(), m_cySize);
    } else {
      // The factors -2 and 1 set the arrows evenly about the bar's middle, two arrow widths apart:
      // with a bar 200 wide and arrows of 10, they cover 80 to 90 and 110 to 120.
      const int left = m_rcBar.x() + m_rcBar.width() / 2 + (3 * i - 2) * m_cxSize;
      arrow.rect = QRect(left, m_rcBar.y(), m_cxSize, m_rcBar.height());
    }
  }
}

void CBiSplitterWnd::RecalcLayout() {
  // Nothing to divide before the first size: the position must survive until then.
  if (width() <= 0 || height() <= 0) return;
  const Pane& p0 = m_panes[0];
  const Pane& p1 = m_panes[1];
  const int w = width();
  const int h = height();
  const int bar = m_nBarWidth;
  if (!p0.visible && !p1.visible) {
    m_bBarVisible = false;
  } else if (!p0.visible) {
    LayoutPane(1, rect());
    m_bBarVisible = false;
  } else if (!p1.visible) {
    LayoutPane(0, rect());
    m_bBarVisible = false;
  } else if (!p0.collapsed && !p1.collapsed) {
    LayoutSplit(ClientSize());
    LayoutArrows();
    m_bBarVisible = true;
  } else if (!p0.collapsed) {
    // Pane 1 collapsed: the bar sits in a strip at the far edge.
    if (IsSideBySide()) {
      // Pane 1 is not laid out here, nor pane 0 in the branch below; their rcPane keeps the last
      // split, which ToggleCollapse needs to put the bar back.
      LayoutPane(0, MakeRect(0, 0, w - bar, h));
      m_rcBar = MakeRect(w - bar, 0, w, h);
    } else {
      LayoutPane(0, MakeRect(0, 0, w, h - bar));
      m_rcBar = MakeRect(0, h - bar, w, h);
    }
    LayoutArrows();
    m_bBarVisible = true;
  } else if (!p1.collapsed) {
    // Pane 0 collapsed: the bar sits in a strip at the near edge.
    if (IsSideBySide()) {
      m_rcBar = MakeRect(0, 0, bar, h);
      LayoutPane(1, MakeRect(bar, 0, w, h));
    } else {
      m_rcBar = MakeRect(0, 0, w, bar);
      LayoutPane(1, MakeRect(0, bar, w, h));
    }
    LayoutArrows();
    m_bBarVisible = true;
  } else {
    return;
  }
  PlacePaneWindows();
  update();
}

void CBiSplitterWnd::PlacePaneWindows() {
  for (Pane& pane : m_panes) {
    if (!pane.window) continue;
    if (pane.visible && !pane.collapsed) {
      pane.window->setGeometry(pane.rcWindow);
      pane.window->show();
    } else {
      pane.window->hide();
    }
  }
}

int CBiSplitterWnd::IndexOf(const QWidget* window) const {
  if (window == nullptr) return -1;
  for (int i = 0; i < 2; ++i) {
    if (m_panes[i].window == window) return i;
  }
  return -1;
}

// Asks whether the splitter would be visible if its top-level window were, so a window not yet
// shown does not make the splitter count as hidden.
bool CBiSplitterWnd::IsShown() const { return isVisibleTo(window()); }

CBiSplitterWnd* CBiSplitterWnd::ParentSplitter() const {
  return qobject_cast<CBiSplitterWnd*>(parentWidget());
}

void CBiSplitterWnd::ShowThisSplitter() {
  // The parent keeps its own visible flag for this splitter; a bare show() would leave that flag
  // and the parent's layout behind.
  if (CBiSplitterWnd* parent = ParentSplitter()) {
    parent->ShowPane(this);
  } else {
    show();
  }
}

void CBiSplitterWnd::HidePaneWindow(int index) {
  if (m_panes[index].window) m_panes[index].window->hide();
}

void CBiSplitterWnd::EmitIfVisibilityChanged(int index, bool before) {
  // IsPaneVisible also depends on the splitter being shown, so one call can change the state of
  // both panes; hence callers take both values before they touch anything.
  const bool after = IsPaneVisible(index);
  if (after != before) emit paneVisibilityChanged(index, after);
}

void CBiSplitterWnd::HidePane(int index) {
  if (!IsPaneIndex(index)) return;
  const bool before[2] = {IsPaneVisible(0), IsPaneVisible(1)};
  Pane& pane = m_panes[index];
  if (m_panes[1 - index].visible) {
    HidePaneWindow(index);
    pane.visible = false;
    // Cleared here as well, because RecalcLayout returns early while the splitter has no size.
    m_bBarVisible = false;
    RecalcLayout();
  } else if (CBiSplitterWnd* parent = ParentSplitter()) {
    // The last pane takes the whole nested splitter with it. Its own visible flag stays true, by
    // which ShowPane can tell that showing the splitter again is enough.
    parent->HidePane(this);
  } else {
    HidePaneWindow(index);
    pane.visible = false;
    const QRect where = geometry();
    hide();
    if (parentWidget() != nullptr) parentWidget()->update(where);
  }
  EmitIfVisibilityChanged(0, before[0]);
  EmitIfVisibilityChanged(1, before[1]);
}

void CBiSplitterWnd::HidePane(QWidget* window) {
  const int index = IndexOf(window);
  if (index >= 0) HidePane(index);
}

void CBiSplitterWnd::ShowPane(int index) {
  if (!IsPaneIndex(index)) return;
  const bool before[2] = {IsPaneVisible(0), IsPaneVisible(1)};
  Pane& pane = m_panes[index];
  const int other = 1 - index;
  const bool shown = IsShown();
  if (pane.visible) {
    if (!shown) ShowThisSplitter();
  } else {
    pane.visible = true;
    if (pane.window && !pane.collapsed) pane.window->show();
    if (m_panes[other].visible && shown) {
      m_bBarVisible = true;
    } else if (m_panes[other].visible) {
      // The splitter was hidden with both panes: only the pane asked for comes back.
      HidePaneWindow(other);
      m_panes[other].visible = false;
      ShowThisSplitter();
    } else if (!shown) {
      ShowThisSplitter();
    }
    RecalcLayout();
  }
  EmitIfVisibilityChanged(0, before[0]);
  EmitIfVisibilityChanged(1, before[1]);
}

void CBiSplitterWnd::ShowPane(QWidget* window) {
  const int index = IndexOf(window);
  if (index >= 0) ShowPane(index);
}

void CBiSplitterWnd::ToggleCollapse(int index) {
  if (!IsPaneIndex(index)) return;
  Pane& pane = m_panes[index];
  if (!pane.collapsed) {
    pane.collapsed = true;
    m_panes[1 - index].collapsed = false;
    RecalcLayout();
    return;
  }
  m_panes[0].collapsed = m_panes[1].collapsed = false;
  // The collapsed pane's rectangle still has its last split size: the bar goes back beside it.
  const QRect& r0 = m_panes[0].rcPane;
  const QRect& r1 = m_panes[1].rcPane;
  if (index == 0) {
    SetPosition(IsSideBySide() ? Right(r0) : Bottom(r0));
  } else {
    // Pane 1 begins after the bar: x 254 with a bar of 4 gives position 250. SetPosition also
    // stores the present size, so a resize made while collapsed does not shift the bar again.
    SetPosition((IsSideBySide() ? r1.x() : r1.y()) - m_nBarWidth);
  }
}

bool CBiSplitterWnd::IsPaneCollapsed(int index) const {
  return IsPaneIndex(index) && m_panes[index].collapsed;
}

bool CBiSplitterWnd::IsPaneVisible(int index) const {
  // A collapsed pane still counts as visible; IsPaneCollapsed tells the two apart.
  return IsPaneIndex(index) && m_panes[index].visible && IsShown();
}

void CBiSplitterWnd::SetActivePane(int index) {
  if (!IsPaneIndex(index)) return;
  m_nActivePane = index;
  QWidget* window = m_panes[index].window;
  if (window == nullptr || !window->isVisible()) return;
  if (auto* nested = qobject_cast<CBiSplitterWnd*>(window)) {
    // A splitter is no place for the focus: its own active pane gets it.
    if (nested->GetActivePane() >= 0) nested->SetActivePane(nested->GetActivePane());
    return;
  }
  window->setFocus(Qt::OtherFocusReason);
}

QWidget* CBiSplitterWnd::GetPane(int index) const {
  return IsPaneIndex(index) ? m_panes[index].window.data() : nullptr;
}

int CBiSplitterWnd::PaneFlags(int index) const {
  return IsPaneIndex(index) ? m_panes[index].flags : 0;
}

QString CBiSplitterWnd::PaneCaption(int index) const {
  return IsPaneIndex(index) ? m_panes[index].caption : QString();
}

// A hidden or collapsed pane's rectangles stay as last laid out, so a filled one does not mean the
// pane is on screen.
QRect CBiSplitterWnd::PaneRect(int index) const {
  return IsPaneIndex(index) ? m_panes[index].rcPane : QRect();
}

QRect CBiSplitterWnd::CaptionRect(int index) const {
  return IsPaneIndex(index) ? m_panes[index].rcCaption : QRect();
}

QRect CBiSplitterWnd::CloseRect(int index) const {
  return IsPaneIndex(index) ? m_panes[index].close.rect : QRect();
}

QRect CBiSplitterWnd::WindowRect(int index) const {
  return IsPaneIndex(index) ? m_panes[index].rcWindow : QRect();
}

QRect CBiSplitterWnd::ArrowRect(int index) const {
  return IsPaneIndex(index) ? m_arrows[index].rect : QRect();
}

CBiSplitterWnd::ButtonState CBiSplitterWnd::CloseState(int index) const {
  return IsPaneIndex(index) ? m_panes[index].close.state : kNormal;
}

CBiSplitterWnd::ButtonState CBiSplitterWnd::ArrowState(int index) const {
  return IsPaneIndex(index) ? m_arrows[index].state : kNormal;
}

void CBiSplitterWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->size().width() > 0 && event->size().height() > 0) RecalcLayout();
}

void CBiSplitterWnd::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
      MakeDrawingResources();
      RecalcLayout();
      break;
    case QEvent::ActivationChange:
      // The event comes on gaining activation too; only losing it ends the tracking.
      if (!isActiveWindow()) CancelTracking();
      break;
    default:
      break;
  }
}

void CBiSplitterWnd::hideEvent(QHideEvent* event) {
  // A hidden widget gets no further mouse moves or releases, so tracking under way could not
  // finish by itself.
  CancelTracking();
  QWidget::hideEvent(event);
}
