// CBiSplitterWnd: drawing resources and painting of the bar, borders, captions and buttons.

#include "chrome/bi_splitter_wnd.h"

#include <algorithm>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

namespace {

// The classic two-colour edge: top and left lines in one colour, bottom and right in the other.
void Draw3dRect(QPainter& painter, const QRect& rc, const QColor& topLeft,
                const QColor& bottomRight) {
  if (rc.width() <= 0 || rc.height() <= 0) return;
  painter.fillRect(rc.x(), rc.y(), rc.width() - 1, 1, topLeft);
  painter.fillRect(rc.x(), rc.y(), 1, rc.height() - 1, topLeft);
  painter.fillRect(rc.x() + rc.width() - 1, rc.y(), 1, rc.height(), bottomRight);
  painter.fillRect(rc.x(), rc.y() + rc.height() - 1, rc.width(), 1, bottomRight);
}

// The largest pixel size whose line (ascent + descent + leading) fits `cell` pixels: a font asked
// for by its cell height.
int PixelSizeForCell(QFont font, int cell) {
  for (int px = std::max(cell, 6); px > 6; --px) {
    font.setPixelSize(px);
    if (QFontMetrics(font).height() <= cell) return px;
  }
  return 6;
}

QImage BlankGlyph(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Pixel-exact glyphs in the spirit of the Marlett arrows and close cross, sized from the glyph
// font's cell height `cell`.
void MakeGlyphSet(int cell, QImage (&glyphs)[5]) {
  const QRgb black = qRgb(0, 0, 0);
  const int side = std::max(3, (cell * 3 / 8) | 1);  // odd, so the tip is one pixel
  const int depth = (side + 1) / 2;
  const int mid = side / 2;
  QImage left = BlankGlyph(depth, side), right = BlankGlyph(depth, side);
  QImage down = BlankGlyph(side, depth), up = BlankGlyph(side, depth);
  for (int r = 0; r < side; ++r) {
    for (int d = std::abs(r - mid); d < depth; ++d) {
      left.setPixel(d, r, black);
      right.setPixel(depth - 1 - d, r, black);
      up.setPixel(r, d, black);
      down.setPixel(r, depth - 1 - d, black);
    }
  }
  const int cross = std::max(5, (cell + 1) / 2 + 1);
  QImage close = BlankGlyph(cross, cross);
  for (int k = 0; k < cross; ++k) {
    for (int x : {k, k + 1, cross - 1 - k, cross - 2 - k}) {
      if (x >= 0 && x < cross) close.setPixel(x, k, black);
    }
  }
  glyphs[0] = left;
  glyphs[1] = right;
  glyphs[2] = down;
  glyphs[3] = up;
  glyphs[4] = close;
}

}  // namespace

void CBiSplitterWnd::MakeDrawingResources() {
  const QPalette& pal = palette();
  m_clrFace = pal.color(QPalette::Button);
  m_clrShadow = pal.color(QPalette::Dark);
  m_clrHighlight = pal.color(QPalette::Light);
  m_clrText = pal.color(QPalette::ButtonText);
  m_clrFrame = pal.color(QPalette::Shadow);

  const QStyle* st = style();
  const QFont appFont = QApplication::font();
  // Qt has no small-caption height: the application font's line plus two pixels, so the caption
  // font (two pixels less) is the application font's size.
  m_cySmCaption = std::max(15, QFontMetrics(appFont).height() + 2);
  m_cyCaption = std::max(m_cySmCaption, st->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
  const int button = st->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this);
  m_cxSize = m_cySize = button > 0 ? button : m_cyCaption - 2;
  // No Qt metric for the small title-bar buttons either: the small caption less two pixels.
  m_cxSmSize = m_cySmSize = m_cySmCaption - 2;

  QFont caption = appFont;
  // Tahoma where it is installed; otherwise the application font, which also renders Chinese.
  if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
    caption.setFamily(QStringLiteral("Tahoma"));
  }
  caption.setWeight(QFont::Normal);
  caption.setStyleStrategy(QFont::PreferAntialias);
  caption.setPixelSize(PixelSizeForCell(caption, m_cySmCaption - 2));
  m_fontCaption[0] = m_fontCaption[1] = caption;
  MakeGlyphs();
}

void CBiSplitterWnd::MakeGlyphs() {
  MakeGlyphSet(m_cyCaption - 4, m_glyphs[0]);
  MakeGlyphSet(m_cySmCaption - 4, m_glyphs[1]);
}

const QImage& CBiSplitterWnd::ArrowGlyph(int index) const {
  const Pane& pane = m_panes[index];
  const int set = (pane.flags & kLargeArrow) ? 0 : 1;
  // Pane 0's arrow points left (side by side) or down (stacked) until its pane is collapsed, then
  // the other way; pane 1's arrows are the reverse.
  static constexpr Glyph kGlyph[2][2][2] = {
      // [pane][stacked][collapsed]
      {{kGlyphLeft, kGlyphRight}, {kGlyphDown, kGlyphUp}},
      {{kGlyphRight, kGlyphLeft}, {kGlyphUp, kGlyphDown}},
  };
  return m_glyphs[set][kGlyph[index][IsSideBySide() ? 0 : 1][pane.collapsed ? 1 : 0]];
}

void CBiSplitterWnd::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), m_clrFace);
  if (m_bBarVisible) {
    painter.fillRect(m_rcBar, m_clrFace);
    for (int i = 0; i < 2; ++i) {
      if ((m_panes[i].flags & (kLargeArrow | kSmallArrow)) == 0) continue;
      PaintButton(painter, m_arrows[i], m_panes[i].flags, ArrowGlyph(i));
    }
  }
  for (const Pane& pane : m_panes) {
    if (!pane.visible || pane.collapsed) continue;
    PaintBorder(painter, pane);
    if (pane.rcCaption.isEmpty()) continue;
    PaintCaption(painter, pane);
    if (pane.close.rect.isEmpty()) continue;
    const int set = (pane.flags & kSmallCaption) ? 1 : 0;
    PaintButton(painter, pane.close, pane.flags, m_glyphs[set][kGlyphClose]);
  }
}

void CBiSplitterWnd::PaintBorder(QPainter& painter, const Pane& pane) const {
  const int b = BorderWidth(pane.flags);
  if (b == 0) return;
  const QRect& rc = pane.rcPane;
  if (m_nStyle & k3DBorders) {
    Draw3dRect(painter, rc, m_clrShadow, m_clrHighlight);
    if (b == 2) Draw3dRect(painter, rc.adjusted(1, 1, -1, -1), m_clrFrame, m_clrFace);
  } else {
    Draw3dRect(painter, rc, m_clrFlat, m_clrFlat);
    if (b == 2) Draw3dRect(painter, rc.adjusted(1, 1, -1, -1), m_clrFlat, m_clrFlat);
  }
}

void CBiSplitterWnd::PaintCaption(QPainter& painter, const Pane& pane) const {
  const int b = BorderWidth(pane.flags);
  const bool threeD = (m_nStyle & k3DBorders) != 0;
  QRect area = pane.rcCaption;
  const int bottom = area.y() + area.height();
  if (pane.flags & kCaptionFrame2) {
    if (threeD) {
      Draw3dRect(painter, area, m_clrHighlight, m_clrFrame);
      Draw3dRect(painter, area.adjusted(1, 1, -1, -1), m_clrFace, m_clrShadow);
      area.adjust(2, 2, -2, -2);
    } else {
      painter.fillRect(area.x(), bottom - 2, area.width(), 2, m_clrFlat);
      area.setHeight(area.height() - 2);
    }
  } else if ((pane.flags & kCaptionFrame1) && area.width() >= 2 * b) {
    if (threeD) {
      Draw3dRect(painter, area, m_clrHighlight, m_clrShadow);
      area.adjust(1, 1, -1, -1);
    } else {
      painter.fillRect(area.x(), bottom - 1, area.width(), 1, m_clrFlat);
      area.setHeight(area.height() - 1);
    }
  }
  painter.fillRect(area, m_clrFace);

  const QFont& font = m_fontCaption[(pane.flags & kSmallCaption) ? 0 : 1];
  const QRect text = area.adjusted(b, 0, -pane.close.rect.width(), 0);
  if (text.width() <= 0) return;
  painter.setFont(font);
  painter.setPen(m_clrText);
  const QString shown = QFontMetrics(font).elidedText(pane.caption, Qt::ElideRight, text.width());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void CBiSplitterWnd::PaintButton(QPainter& painter, const Button& button, int flags,
                                 const QImage& glyph) const {
  const QRect& rc = button.rect;
  if (rc.isEmpty()) return;
  painter.fillRect(rc, m_clrFace);
  if (button.state == kHot) {
    if (flags & kButtonsHighlight) {
      Draw3dRect(painter, rc, m_clrHotFrame, m_clrHotFrame);
      painter.fillRect(rc.adjusted(1, 1, -1, -1), m_clrHotFace);
    } else if (flags & kButtonsRaised2) {
      Draw3dRect(painter, rc, m_clrHighlight, m_clrFrame);
      Draw3dRect(painter, rc.adjusted(1, 1, -1, -1), m_clrFace, m_clrShadow);
    } else if (flags & kButtonsRaised) {
      Draw3dRect(painter, rc, m_clrHighlight, m_clrShadow);
    }
  } else if (button.state == kPressed) {
    if (flags & kButtonsHighlight) {
      Draw3dRect(painter, rc, m_clrFlat, m_clrFlat);
    } else if (flags & kButtonsRaised2) {
      Draw3dRect(painter, rc, m_clrFrame, m_clrHighlight);
      Draw3dRect(painter, rc.adjusted(1, 1, -1, -1), m_clrShadow, m_clrFace);
    } else if (flags & kButtonsRaised) {
      Draw3dRect(painter, rc, m_clrShadow, m_clrHighlight);
    }
  }
  // The glyph at its own size, centred; its unset pixels in the face colour of construction time.
  const QPoint at(rc.x() + (rc.width() - glyph.width()) / 2,
                  rc.y() + (rc.height() - glyph.height()) / 2);
  painter.fillRect(QRect(at, glyph.size()), m_clrHotFace);
  painter.drawImage(at, glyph);
}
