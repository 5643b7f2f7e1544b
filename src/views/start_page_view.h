#pragma once

// The item pane's start page drawn without the web engine: the same intro.html, laid out by
// Qt's own rich text. The engine (its browser process, zygote and renderer) is then started
// only when the first item or web page is shown, not at every start of the reader.

#include <vector>

#include <QColor>
#include <QRectF>
#include <QString>
#include <QTextBrowser>
#include <QUrl>

class QTextBlock;

class CStartPageView : public QTextBrowser {
  Q_OBJECT
 public:
  explicit CStartPageView(QWidget* parent = nullptr);

  // Shows the page at `path` (a file of ours); false when it cannot be read.
  bool ShowPage(const QString& path);
  // The page's <title>.
  QString Title() const { return m_strTitle; }

 signals:
  // A link on the page was clicked (its address made whole against the page's).
  void linkFollowed(const QUrl& url);
  // The link under the pointer; empty when it left the link.
  void linkHovered(const QString& url);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void AdjustBlocks();
  QRectF TextBox(const QTextBlock& block) const;
  void CenterColumn();

  QString m_strTitle;
  QUrl m_page;               // the file shown
  int m_nSide = -1;          // the margins that centre the column
  std::vector<int> m_notes;  // blocks on a background of their own
  QColor m_lineColour = QColor(0xD0, 0xDC, 0xE8);
};
