// CBiSplitterWnd: hit testing, the bar drag with its tracking bar, and the close and arrow buttons.

#include "chrome/bi_splitter_wnd.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace {

// Shown over the panes while the bar is dragged: every other pixel of what lies beneath inverted,
// the look of a halftone pattern inverted onto the screen. Qt repaints what it covered when it
// moves, so nothing has to be inverted back.
class TrackingBar : public QWidget {
 public:
  explicit TrackingBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(rect(), QBrush(Qt::white, Qt::Dense4Pattern));
  }
};

}  // namespace

CBiSplitterWnd::TrackingMode CBiSplitterWnd::HitTest(const QPoint& point) const {
  for (int i = 0; i < 2; ++i) {
    const Pane& pane = m_panes[i];
    if (pane.visible && !pane.collapsed && pane.close.rect.contains(point)) {
      return i == 0 ? kTrackClose0 : kTrackClose1;
    }
  }
  if (!m_bBarVisible) return kTrackNone;
  if (m_arrows[0].rect.contains(point)) return kTrackArrow0;
  if (m_arrows[1].rect.contains(point)) return kTrackArrow1;
  if (m_rcBar.contains(point)) return kTrackBar;
  return kTrackNone;
}

CBiSplitterWnd::Button* CBiSplitterWnd::ButtonFor(TrackingMode hit) {
  switch (hit) {
    case kTrackClose0:
      return &m_panes[0].close;
    case kTrackClose1:
      return &m_panes[1].close;
    case kTrackArrow0:
      return &m_arrows[0];
    case kTrackArrow1:
      return &m_arrows[1];
    default:
      return nullptr;
  }
}

void CBiSplitterWnd::SetButtonState(Button& button, ButtonState state) {
  if (button.state == state) return;
  button.state = state;
  update(button.rect);
}

void CBiSplitterWnd::UpdateCursor(TrackingMode hit) {
  if (m_nTracking == kTrackBar || hit == kTrackBar) {
    setCursor(IsSideBySide() ? Qt::SplitHCursor : Qt::SplitVCursor);
  } else {
    setCursor(Qt::ArrowCursor);
  }
}

void CBiSplitterWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  if (m_nTracking != kTrackNone) return;
  // Qt grabs the mouse for this widget from the press until the release.
  const TrackingMode hit = HitTest(event->position().toPoint());
  if (hit == kTrackBar) {
    m_nTracking = kTrackBar;
    m_rcTracking = m_rcBar;
    if (m_pTrackingBar == nullptr) m_pTrackingBar = new TrackingBar(this);
    m_pTrackingBar->setGeometry(m_rcTracking);
    m_pTrackingBar->raise();
    m_pTrackingBar->show();
  } else if (Button* button = ButtonFor(hit)) {
    m_nTracking = hit;
    SetButtonState(*button, kPressed);
  }
  UpdateCursor(hit);
}

void CBiSplitterWnd::MoveTrackingRect(const QPoint& point) {
  if (IsSideBySide()) {
    // The left edge follows the pointer, and the whole bar stays within the panes' windows.
    const int low = m_panes[0].rcWindow.x();
    const int high = m_panes[1].rcWindow.x() + m_panes[1].rcWindow.width() - m_rcTracking.width();
    m_rcTracking.moveLeft(std::max(low, std::min(point.x(), high)));
  } else {
    const int high = m_panes[1].rcWindow.y() + m_panes[1].rcWindow.height() - m_nBarWidth;
    m_rcTracking.moveTop(std::max(0, std::min(point.y(), high)));
  }
  if (m_pTrackingBar != nullptr) m_pTrackingBar->setGeometry(m_rcTracking);
}

void CBiSplitterWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const TrackingMode hit = HitTest(point);
  if (m_nTracking == kTrackBar) {
    MoveTrackingRect(point);
  } else if (Button* pressed = ButtonFor(m_nTracking)) {
    SetButtonState(*pressed, pressed->rect.contains(point) ? kPressed : kNormal);
  } else {
    m_bMouseTracking = true;  // Qt reports the leave by itself
    const Button* over = ButtonFor(hit);
    Button* buttons[] = {&m_panes[0].close, &m_panes[1].close, &m_arrows[0], &m_arrows[1]};
    for (Button* button : buttons) {
      SetButtonState(*button, button == over ? kHot : kNormal);
    }
  }
  UpdateCursor(hit);
}

void CBiSplitterWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  const TrackingMode mode = m_nTracking;
  if (mode == kTrackBar) {
    m_nTracking = kTrackNone;
    if (m_pTrackingBar != nullptr) m_pTrackingBar->hide();
    // A collapsed first pane keeps the bar at the near edge.
    if (!m_panes[0].collapsed) {
      SetPosition(IsSideBySide() ? m_rcTracking.x() : m_rcTracking.y());
      emit positionChanged(m_nPosition);
    }
  } else if (Button* button = ButtonFor(mode)) {
    SetButtonState(*button, kNormal);
    m_nTracking = kTrackNone;
    if (button->rect.contains(point)) {
      if (mode == kTrackClose0 || mode == kTrackClose1) {
        HidePane(mode - kTrackClose0);
      } else {
        ToggleCollapse(mode - kTrackArrow0);
      }
    }
  }
  if (m_nActivePane >= 0) SetActivePane(m_nActivePane);
  UpdateCursor(HitTest(point));
}

void CBiSplitterWnd::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (m_nTracking != kTrackNone) return;
  Button* buttons[] = {&m_panes[0].close, &m_panes[1].close, &m_arrows[0], &m_arrows[1]};
  for (Button* button : buttons)
    SetButtonState(*button, kNormal);
  m_bMouseTracking = false;
}

void CBiSplitterWnd::CancelTracking() {
  if (m_nTracking == kTrackBar && m_pTrackingBar != nullptr) m_pTrackingBar->hide();
  if (Button* pressed = ButtonFor(m_nTracking)) SetButtonState(*pressed, kNormal);
  m_nTracking = kTrackNone;
  m_bMouseTracking = false;
}
