#include "views/start_page_view.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>

namespace {

// The page's column and the room above it, as its style gives them to a browser (.page: Qt's
// rich text keeps the padding at its sides but not above).
constexpr int kColumnWidth = 760;
constexpr int kPaddingTop = 18;
// What Qt's rich text leaves out of the page's style, drawn over it: the bar left of a
// section heading, the frame of the closing note and of the keys named in the text.
constexpr int kHeadingBar = 4;
constexpr int kHeadingIndent = 12;  // the bar and the padding after it
constexpr int kNotePaddingV = 8;
constexpr int kNotePaddingH = 12;

}  // namespace

CStartPageView::CStartPageView(QWidget* parent) : QTextBrowser(parent) {
  setFrameShape(QFrame::NoFrame);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& url) { emit linkFollowed(m_page.resolved(url)); });
  connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this, [this](const QUrl& url) {
    emit linkHovered(url.isEmpty() ? QString() : m_page.resolved(url).toString());
  });
}

bool CStartPageView::ShowPage(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString html = QString::fromUtf8(file.readAll());
  m_page = QUrl::fromLocalFile(path);
  static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
  m_strTitle = title.match(html).captured(1);
  setHtml(html);
  // The body's colour fills the whole pane, below the text as well.
  const QBrush background = document()->rootFrame()->frameFormat().background();
  if (background.style() != Qt::NoBrush) {
    QPalette colours = palette();
    colours.setBrush(QPalette::Base, background);
    setPalette(colours);
    m_lineColour = background.color().darker(112);
    QTextFrameFormat root = document()->rootFrame()->frameFormat();
    root.clearBackground();  // else drawn over the notes' boxes
    document()->rootFrame()->setFrameFormat(root);
  }
  AdjustBlocks();
  m_nSide = -1;
  CenterColumn();
  return true;
}

void CStartPageView::AdjustBlocks() {
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    bool changed = false;
    if (format.headingLevel() == 2) {
      format.setLeftMargin(format.leftMargin() + kHeadingIndent);
      changed = true;
    }
    // A browser's line height is the font's size times the factor; Qt's would be its height
    // (with leading) times it.
    const int pixels = block.charFormat().font().pixelSize();
    if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight && pixels > 0) {
      format.setLineHeight(pixels * format.lineHeight() / 100, QTextBlockFormat::FixedHeight);
      changed = true;
    }
    if (format.background().style() != Qt::NoBrush) {
      format.setLeftMargin(format.leftMargin() + kNotePaddingH);
      format.setRightMargin(format.rightMargin() + kNotePaddingH);
      format.setTopMargin(format.topMargin() + kNotePaddingV);
      format.setBottomMargin(format.bottomMargin() + kNotePaddingV);
      format.clearBackground();  // drawn with its padding instead
      m_notes.push_back(block.blockNumber());
      changed = true;
    }
    if (changed) {
      cursor.setPosition(block.position());
      cursor.setBlockFormat(format);
    }
    const bool note = !m_notes.empty() && m_notes.back() == block.blockNumber();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat chars = fragment.charFormat();
      // A size in pixels is the size: Qt would scale a heading's again by its level.
      const bool scaled = chars.hasProperty(QTextFormat::FontSizeAdjustment) &&
                          chars.hasProperty(QTextFormat::FontPixelSize);
      if (!scaled && !note) continue;
      if (scaled) chars.clearProperty(QTextFormat::FontSizeAdjustment);
      if (note) chars.clearBackground();
      QTextCursor span(document());
      span.setPosition(fragment.position());
      span.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      span.setCharFormat(chars);
    }
  }
  cursor.endEditBlock();
}

void CStartPageView::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  CenterColumn();
}

void CStartPageView::CenterColumn() {
  // Centred as margin: 0 auto centres it, by the margins of the whole text.
  const int side = std::max(0, (viewport()->width() - kColumnWidth) / 2);
  if (side == m_nSide) return;
  m_nSide = side;
  QTextFrameFormat format = document()->rootFrame()->frameFormat();
  format.setLeftMargin(side);
  format.setRightMargin(side);
  format.setTopMargin(kPaddingTop);
  document()->rootFrame()->setFrameFormat(format);
}

// The lines of a block as they are drawn: from the top of its first line to the bottom of its
// last, as wide as the block's text may run.
QRectF CStartPageView::TextBox(const QTextBlock& block) const {
  const QTextLayout* text = block.layout();
  if (!text || text->lineCount() == 0) return QRectF();
  const QTextLine first = text->lineAt(0);
  const QTextLine last = text->lineAt(text->lineCount() - 1);
  const QPointF at =
      text->position() - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
  return QRectF(at.x() + first.x(), at.y() + first.y(), first.width(),
                last.y() + last.height() - first.y());
}

void CStartPageView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  // The notes' white boxes go under the text.
  for (int number : m_notes) {
    const QRectF box = TextBox(document()->findBlockByNumber(number))
                           .adjusted(-kNotePaddingH, -kNotePaddingV, kNotePaddingH, kNotePaddingV);
    painter.fillRect(box, Qt::white);
    painter.setPen(m_lineColour);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
  }
  painter.end();
  QTextBrowser::paintEvent(event);
  painter.begin(viewport());
  painter.setRenderHint(QPainter::Antialiasing);
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const QRectF box = TextBox(block);
    if (box.isEmpty() || !box.intersects(event->rect())) continue;
    if (block.blockFormat().headingLevel() == 2) {
      const QColor bar = block.charFormat().foreground().color().lighter(135);
      painter.fillRect(QRectF(box.left() - kHeadingIndent, box.top(), kHeadingBar, box.height()),
                       bar);
    }
    // The keys: text on a background of its own, inside a paragraph without one, gets a frame.
    if (std::find(m_notes.begin(), m_notes.end(), block.blockNumber()) != m_notes.end()) continue;
    const QTextLayout* text = block.layout();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().background().style() == Qt::NoBrush) continue;
      const int from = fragment.position() - block.position();
      const QTextLine line = text->lineForTextPosition(from);
      if (!line.isValid()) continue;
      const qreal left = line.cursorToX(from);
      const qreal right = line.cursorToX(from + fragment.length());
      // Around the key's own letters, on the line's baseline.
      const QFontMetricsF metrics(fragment.charFormat().font());
      const qreal baseline = box.top() + line.y() - text->lineAt(0).y() + line.ascent();
      const QRectF key(box.left() - text->lineAt(0).x() + left - 3, baseline - metrics.ascent() - 1,
                       right - left + 6, metrics.height() + 2);
      painter.setPen(m_lineColour.darker(110));
      painter.drawRoundedRect(key.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
  }
}
