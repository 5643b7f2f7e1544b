/*
 * Renders a toolbar's SVG pictures into images, derives the hot and disabled forms pixel by pixel,
 * and builds icons from them. LoadImageToolBar fills three parallel lists, so one picture number
 * from m_imageOf fits the normal, hot and disabled list alike. Adding an action there leads
 * through actionEvent to SizeButton, which needs the button size already set. Painting is
 * separate: paintEvent draws only the gradient.
 */
#include "chrome/image_tool_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QAction>
#include <QActionEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>

namespace {

int Truncate(double value) { return static_cast<int>(value); }

QImage Render(const char* picture, const QSize& size) {
  QSvgRenderer renderer{QString::fromUtf8(picture)};
  if (!renderer.isValid()) return QImage();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is converted.
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  // The transforms work on the colours themselves, not on colours scaled by their alpha.
  return image.convertToFormat(QImage::Format_ARGB32);
}

QImage Transformed(const QImage& source, QRgb (*transform)(QRgb)) {
  // A source already in this format shares its pixels with the copy; scanLine detaches them, so
  // the caller's image stays as it was. A null image has height 0 and comes back null.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      row[x] = transform(row[x]);
  }
  return image;
}

}  // namespace

QRgb DisabledPixel(QRgb pixel) {
  const double lightness = 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel);
  // The square root lifts dark tones: pure red has lightness 76.245, which becomes grey 139, while
  // black stays 0.
  const int v = Truncate(255.0 * std::sqrt(lightness / 255.0));
  return qRgba(v, v, v, qAlpha(pixel));
}

QRgb HotPixel(QRgb pixel) {
  // An exponent above 1 darkens the middle tones and keeps both ends: 128 becomes 97, while 0 and
  // 255 are unchanged.
  const auto channel = [](int c) { return Truncate(255.0 * std::pow(c / 255.0, 1.4)); };
  return qRgba(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)), qAlpha(pixel));
}

QImage DisabledImage(const QImage& image) { return Transformed(image, DisabledPixel); }
QImage HotImage(const QImage& image) { return Transformed(image, HotPixel); }

// The bands start at the painter's origin and use only the right and bottom edges of `area`, so it
// is expected to begin at (0, 0), as a widget's rect() does.
bool PaintGradientBackground(QPainter& painter, const QRect& area, const QColor& face,
                             const QColor& highlight) {
  const int d[3] = {highlight.red() - face.red(), highlight.green() - face.green(),
                    highlight.blue() - face.blue()};
  int k = 0;
  for (int delta : d)
    k = std::max(k, std::abs(delta));
  if (k == 0) return false;
  // With a face of 240, a highlight of 255 in each channel and a height of 30, k is 15 and a band
  // is 2 pixels high. The first band is 240 and the last, from 28 to 30, is 254, one step short of
  // the highlight.
  const double band = (area.bottom() + 1) / static_cast<double>(k);
  for (int i = 1; i <= k; ++i) {
    const int top = Truncate((i - 1) * band);
    // The next band computes its top from the same product, so bands neither overlap nor leave
    // gaps. When k exceeds the height, some bands are 0 pixels high and paint nothing.
    const int bottom = Truncate(i * band);
    const QColor colour(Truncate(face.red() + (i - 1) * d[0] / static_cast<double>(k)),
                        Truncate(face.green() + (i - 1) * d[1] / static_cast<double>(k)),
                        Truncate(face.blue() + (i - 1) * d[2] / static_cast<double>(k)));
    painter.fillRect(QRect(0, top, area.right() + 1, bottom - top), colour);
  }
  return true;
}

CImageToolBar::CImageToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

bool CImageToolBar::LoadImageToolBar(const ToolBarResource& resource,
                                     const std::function<QAction*(int)>& actionOf) {
  m_imageSize = QSize(resource.imageWidth, resource.imageHeight);
  // Set before any action is added, because addAction sends the event that makes SizeButton read
  // it.
  m_buttonSize = QSize(resource.imageWidth + 8, resource.imageHeight + 7);
  for (auto& list : m_lists)
    list.clear();
  m_imageOf.clear();
  setIconSize(m_imageSize);

  for (const ToolBarResource::Button& button : resource.buttons) {
    if (button.command == 0) {
      addSeparator();
      continue;
    }
    const QImage normal = Render(button.picture, m_imageSize);
    if (normal.isNull()) return false;
    // The number is the list's size before the push, so it is the index the picture is about to
    // get. A command listed twice ends up with its later picture.
    m_imageOf[button.command] = static_cast<int>(m_lists[kNormal].size());
    m_lists[kNormal].push_back(normal);
    m_lists[kHot].push_back(HotImage(normal));
    m_lists[kDisabled].push_back(DisabledImage(normal));
    if (QAction* action = actionOf ? actionOf(button.command) : nullptr) {
      // ButtonIcon reads the lists and m_imageOf, so all three pictures must be stored by now.
      action->setIcon(ButtonIcon(button.command));
      addAction(action);
    }
  }
  return true;
}

const std::vector<QImage>* CImageToolBar::GetImageList(int kind) const {
  // The kind indexes m_lists directly, so the range check keeps the access within the array.
  if (kind < kNormal || kind > kDisabled) return nullptr;
  return &m_lists[kind];
}

int CImageToolBar::ImageIndex(int command) const {
  const auto found = m_imageOf.find(command);
  return found == m_imageOf.end() ? -1 : found->second;
}

QIcon CImageToolBar::ButtonIcon(int command) const {
  const int index = ImageIndex(command);
  QIcon icon;
  if (index < 0) return icon;
  icon.addPixmap(QPixmap::fromImage(m_lists[kNormal][index]), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(m_lists[kHot][index]), QIcon::Active);
  icon.addPixmap(QPixmap::fromImage(m_lists[kDisabled][index]), QIcon::Disabled);
  return icon;
}

void CImageToolBar::actionEvent(QActionEvent* event) {
  // The base class creates the button for the action, so it has to run before widgetForAction can
  // find one.
  QToolBar::actionEvent(event);
  if (event->type() == QEvent::ActionAdded) SizeButton(event->action());
}

void CImageToolBar::SizeButton(QAction* action) {
  // The default size is invalid, so actions added before a load keep their natural size.
  if (!m_buttonSize.isValid()) return;
  auto* button = qobject_cast<QToolButton*>(widgetForAction(action));
  // A separator's widget is not a QToolButton, so it is left alone.
  if (!button) return;
  // Picture-only buttons are exactly this size; labelled ones are as wide as their text asks.
  button->setMinimumSize(m_buttonSize);
  button->setMaximumHeight(m_buttonSize.height());
  if (toolButtonStyle() == Qt::ToolButtonIconOnly) button->setMaximumWidth(m_buttonSize.width());
}

void CImageToolBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRegion(event->region());
  // The bands follow the toolbar's height, not the part being repainted, so a partial repaint
  // matches the rest.
  PaintGradientBackground(painter, rect(), palette().color(QPalette::Button),
                          palette().color(QPalette::Light));
}
