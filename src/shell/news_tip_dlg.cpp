/*
 * Shows new items in a small shaped pop-up that never takes the keyboard, and mirrors them to the
 * desktop's notification service. The window itself decides little: items, timer ticks, button
 * clicks and mouse moves go to m_state, which is given this window twice at construction and works
 * through its methods for placing, fading, timers and links. Painting reads the current count line
 * and title back from m_state. A press on the title and an action on a desktop notification both
 * end in OpenLink, which passes on only http and https addresses.
 */
#include "shell/news_tip_dlg.h"

#include <QAbstractButton>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QUrl>

#include "chrome/svg_icons.h"
#include "platform/qt_text.h"

namespace {

constexpr int kButtonSize = 16;
constexpr int kButtonTop = 5;
constexpr int kFontPoints = 9;

const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kDefaultAction = QStringLiteral("default");

// A button drawn by its two pictures: one at rest, one while pressed.
class TipButton : public QAbstractButton {
 public:
  explicit TipButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kButtonSize, kButtonSize);
    setFocusPolicy(Qt::NoFocus);
    // Moves are delivered with no button held as well, which the window's event filter relies on.
    setMouseTracking(true);
  }
  void SetPictures(const QString& normal, const QString& pressed) {
    m_normal = LoadSvgIcon(QStringLiteral(":/icons/%1.svg").arg(normal));
    m_pressed = LoadSvgIcon(QStringLiteral(":/icons/%1.svg").arg(pressed));
    // OnPinClicked changes the pictures of a visible button, so a repaint has to be asked for.
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    (isDown() ? m_pressed : m_normal).paint(&painter, rect());
  }

 private:
  QIcon m_normal;
  QIcon m_pressed;
};

// The background at its own size; a key-coloured rectangle when the picture cannot be read.
QImage LoadBackground() {
  QSvgRenderer renderer(QStringLiteral(":/icons/news_tip_background.svg"));
  const QSize size = renderer.isValid() ? renderer.defaultSize() : QSize(304, 114);
  QImage image(size, QImage::Format_ARGB32);
  // A new QImage has undefined pixels. Filling it first means that whatever the picture leaves
  // unpainted keeps the key colour, and ShapeOf then cuts it out of the window.
  image.fill(CNewsTipDlg::kKeyColour);
  if (renderer.isValid()) {
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  return image;
}

// The picture's pixels that are not the key colour, built once, a run of each row at a time.
QRegion ShapeOf(const QImage& picture) {
  QRegion shape;
  for (int y = 0; y < picture.height(); ++y) {
    // Reading the row as QRgb needs a 32-bit picture, which LoadBackground makes. Only an exact
    // match is the key colour; an edge pixel blended with it stays in the shape.
    const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    int x = 0;
    while (x < picture.width()) {
      while (x < picture.width() && row[x] == CNewsTipDlg::kKeyColour)
        ++x;
      const int start = x;
      while (x < picture.width() && row[x] != CNewsTipDlg::kKeyColour)
        ++x;
      // With K for the key colour and P for another, the row K K P P K P gives a run at 2 of width
      // 2 and one at 5 of width 1. A row ending in key pixels leaves start equal to x at the edge,
      // and no empty rectangle is added.
      if (x > start) shape += QRect(start, y, x - start, 1);
    }
  }
  return shape;
}

}  // namespace

// Judges by the scheme alone, so an empty link, a relative one or a local file is refused.
// Announce uses it to decide whether to offer an action, OpenLink whether to open.
bool IsWebLink(const QString& link) {
  const QUrl url(link);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// m_state is given the size of m_bmpBack, so the header must declare m_bmpBack before m_state:
// members are built in the order of their declaration, not of this list.
CNewsTipDlg::CNewsTipDlg(ChannelEntries& entries, const AppSettings& settings)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_bmpBack(LoadBackground()),
      m_state(entries, settings, *this, *this, m_bmpBack.size()) {
  setObjectName(QStringLiteral("newsTip"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  QFont dialogFont = font();
  dialogFont.setPointSize(kFontPoints);
  setFont(dialogFont);
  setFixedSize(m_bmpBack.size());
  // The key colour's pixels are not part of the window, with or without a compositor.
  setMask(ShapeOf(m_bmpBack));

  const int width = m_bmpBack.width();
  auto* pin = new TipButton(this);
  pin->setObjectName(QStringLiteral("pin"));
  pin->SetPictures(QStringLiteral("news_tip_pin"), QStringLiteral("news_tip_pin_down"));
  // With a width of 304 the pin covers 256 to 272 and the close button 280 to 296, leaving 8
  // pixels between them and 8 at the right edge.
  pin->move(width - 3 * kButtonSize, kButtonTop);
  auto* close = new TipButton(this);
  close->setObjectName(QStringLiteral("close"));
  close->SetPictures(QStringLiteral("news_tip_close"), QStringLiteral("news_tip_close_down"));
  close->move(width - kButtonSize * 3 / 2, kButtonTop);
  m_btnPin = pin;
  m_btnClose = close;
  // The filter sees moves over the buttons before the buttons do, so m_state hears of them too.
  for (QAbstractButton* button : {m_btnPin, m_btnClose})
    button->installEventFilter(this);
  connect(m_btnPin, &QAbstractButton::clicked, this, &CNewsTipDlg::OnPinClicked);
  connect(m_btnClose, &QAbstractButton::clicked, this, [this] { m_state.OnClose(); });

  // The ids serve as positions in m_timers less one, so they must start at 1 and have no gaps.
  for (int id : {kCloseCheck, kFade, kRotation}) {
    QTimer& timer = m_timers[id - 1];
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, [this, id] { m_state.OnTimer(id); });
  }
}

CNewsTipDlg::~CNewsTipDlg() {
  for (QTimer& timer : m_timers)
    timer.stop();
}

QRect CNewsTipDlg::CountArea() { return QRect(14, 34, 278, 18); }
// Both the place where DrawTitle draws and the area that takes clicks and the hand cursor, so the
// two cannot drift apart.
QRect CNewsTipDlg::TitleArea() { return QRect(14, 55, 278, 48); }

void CNewsTipDlg::AddNews(const RssItemArray& items, int nEntry) { m_state.AddNews(items, nEntry); }

void CNewsTipDlg::ClearTips() { m_state.ClearTips(); }

void CNewsTipDlg::ShowTipAt(const QRect& geometry) {
  // Placed before it is shown, so that it does not flash up at its former position.
  setGeometry(geometry);
  show();
  raise();
}

// Leaves the geometry alone, so a pop-up the user has dragged stays where it was put.
void CNewsTipDlg::KeepTipShown() {
  show();
  raise();
}

// Takes 0 (invisible) to 255 (opaque). The divisor is a floating-point number because whole-number
// division would give 0 for every alpha below 255.
void CNewsTipDlg::SetTipOpacity(int alpha) { setWindowOpacity(alpha / 255.0); }

bool CNewsTipDlg::CursorOverTitle() const {
  return isVisible() && TitleArea().contains(mapFromGlobal(QCursor::pos()));
}

bool CNewsTipDlg::CursorOverTip() const {
  // Tests the whole rectangle, including the corners and other pixels the mask cuts away. A hidden
  // window still has a geometry, hence the visibility test.
  return isVisible() && frameGeometry().contains(QCursor::pos());
}

QRect CNewsTipDlg::WorkArea() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
}

QRect CNewsTipDlg::ScreenArea() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(QPoint(0, 0), size());
}

bool CNewsTipDlg::CanPlaceTip() const {
  // Wayland does not let an ordinary window choose its position on the screen.
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void CNewsTipDlg::StartTimer(int id, int milliseconds) {
  if (id < kCloseCheck || id > kRotation) return;
  // Starting a timer that already runs restarts it with the new interval.
  m_timers[id - 1].start(milliseconds);
}

void CNewsTipDlg::StopTimer(int id) {
  if (id < kCloseCheck || id > kRotation) return;
  m_timers[id - 1].stop();
}

void CNewsTipDlg::OnPinClicked() {
  // The state has to change first, as the pictures are chosen from the new IsPinned(). While
  // pinned the two pictures swap roles, so the button looks pressed at rest.
  m_state.OnPin();
  auto* pin = static_cast<TipButton*>(m_btnPin);
  if (m_state.IsPinned()) {
    pin->SetPictures(QStringLiteral("news_tip_pin_down"), QStringLiteral("news_tip_pin"));
  } else {
    pin->SetPictures(QStringLiteral("news_tip_pin"), QStringLiteral("news_tip_pin_down"));
  }
}

void CNewsTipDlg::OpenLink(const std::string& link) {
  const QString text = ToQString(link);
  if (IsWebLink(text)) emit openItemRequested(text);
}

// The desktop's notification service, when the session has one; nothing happens without it.
void CNewsTipDlg::Announce(const QString& countLine, const QString& titleLine,
                           const std::string& link) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Subscribed before the first notification is sent, so no click on it is missed. If connecting
  // fails the flag stays false and the next call tries again.
  if (!m_bNotificationsConnected) {
    m_bNotificationsConnected =
        bus.connect(kNotifyService, kNotifyPath, kNotifyService, QStringLiteral("ActionInvoked"),
                    this, SLOT(OnNotificationAction(uint, QString)));
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyService,
                                                     QStringLiteral("Notify"));
  QStringList actions;
  // Actions go as pairs of key and label. Without a web link the list stays empty and the
  // notification only informs.
  if (IsWebLink(ToQString(link))) actions << kDefaultAction << QStringLiteral("打开");
  // The 0 asks for a new notification instead of replacing one, and -1 leaves the display time to
  // the service. The title goes into the body, which may be read as markup, so it is escaped.
  call << QStringLiteral("砾舟RSS阅读器") << 0u << QStringLiteral("gleanpost") << countLine
       << titleLine.toHtmlEscaped() << actions << QVariantMap() << -1;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  // The reply comes later, so the interface never waits for the service. The link is captured by
  // value because the caller's string may be gone by then; it is stored under the id the service
  // assigned.
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, link](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<uint> reply = *finished;
            if (!reply.isError()) m_notifiedLinks[reply.value()] = link;
            finished->deleteLater();
          });
}

void CNewsTipDlg::OnNotificationAction(uint id, const QString& actionKey) {
  const auto found = m_notifiedLinks.find(id);
  // The service's signal also reports other programs' notifications, so unknown ids are passed
  // over.
  if (found == m_notifiedLinks.end()) return;
  // Copied before the erase, which destroys the stored string. Each notification is answered once,
  // whatever its action key.
  const std::string link = found->second;
  m_notifiedLinks.erase(found);
  if (actionKey == kDefaultAction) OpenLink(link);
}

void CNewsTipDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, m_bmpBack);
  painter.setPen(QColor::fromRgb(kTextColour));
  painter.setFont(font());
  painter.drawText(CountArea(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   m_state.CountLine());
  DrawTitle(painter);
}

// The title in bold, broken at words (anywhere in a run without spaces), with an ellipsis at
// the end of the last line that fits when the rest does not.
void CNewsTipDlg::DrawTitle(QPainter& painter) const {
  const QString& title = m_state.TitleLine();
  if (title.isEmpty()) return;
  QFont bold = font();
  bold.setWeight(QFont::Bold);
  painter.setFont(bold);
  const QRect area = TitleArea();
  const QFontMetrics metrics(bold);
  QTextLayout layout(title, bold);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int y = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(area.width());
    // True when no further line would fit below this one. In the 48 pixels of the area, a spacing
    // of 16 makes the third line the last (32 + 32 > 48), a spacing of 18 the second (18 + 36 >
    // 48).
    const bool lastThatFits = y + 2 * metrics.lineSpacing() > area.height();
    const int end = line.textStart() + line.textLength();
    if (lastThatFits && end < title.size()) {
      // Taken from the start of this line, not its end, so that the shortened text fills the whole
      // width. This drawText places the baseline, hence the added ascent, while line.draw takes
      // the top left corner.
      const QString rest = title.mid(line.textStart());
      painter.drawText(QPoint(area.left(), area.top() + y + metrics.ascent()),
                       metrics.elidedText(rest, Qt::ElideRight, area.width()));
      break;
    }
    line.draw(&painter, QPointF(area.left(), area.top() + y));
    y += metrics.lineSpacing();
    if (y + metrics.lineSpacing() > area.height()) break;
  }
  layout.endLayout();
}

void CNewsTipDlg::UpdateCursor(const QPoint& position) {
  if (TitleArea().contains(position)) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

void CNewsTipDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint position = event->position().toPoint();
  // A press on the title opens the link and returns, so it never begins a drag.
  if (TitleArea().contains(position) && m_state.CurrentTip()) {
    OpenLink(m_state.CurrentTip()->strLink);
    return;
  }
  if (position.y() < kDragBand) {
    m_bDragging = true;
    // The offset keeps the grabbed point under the pointer: a window at 500,300 pressed at 510,305
    // gives 10,5, and a pointer at 520,315 then puts it at 510,310.
    m_dragOffset = event->globalPosition().toPoint() - pos();
  }
}

void CNewsTipDlg::mouseMoveEvent(QMouseEvent* event) {
  if (m_bDragging) move(event->globalPosition().toPoint() - m_dragOffset);
  UpdateCursor(event->position().toPoint());
  m_state.OnMouseMove();
}

void CNewsTipDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_bDragging = false;
}

bool CNewsTipDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && (watched == m_btnPin || watched == m_btnClose))
    m_state.OnMouseMove();
  // The base result is returned so that the buttons still get the event.
  return QWidget::eventFilter(watched, event);
}
