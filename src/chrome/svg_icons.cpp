/*
 * Wraps an SVG renderer in a QIcon engine that draws at the requested size and caches the
 * resulting pixmaps. LoadSvgIcon creates the engine and hands it to a QIcon; pixmap calls paint
 * only when the cache has no match.
 */
#include "chrome/svg_icons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

class SvgIconEngine : public QIconEngine {
 public:
  explicit SvgIconEngine(const QString& path) : path_(path), renderer_(path) {}

  bool IsValid() const { return renderer_.isValid(); }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    if (mode == QIcon::Disabled) painter->setOpacity(0.35);
    renderer_.render(painter, rect);
    painter->setOpacity(1.0);
  }

  // Each size and mode is rendered once: drawing the picture again for every row that shows
  // it costs more than everything else the window does at start.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // Width, height and mode share one number: 16 by 16 in Disabled mode (1) is 16 << 32, plus
    // 4096, plus 1. The state is left out because paint ignores it.
    const quint64 key = (quint64(size.width()) << 32) | (quint64(size.height()) << 8) | mode;
    const auto cached = pixmaps_.constFind(key);
    if (cached != pixmaps_.constEnd()) return *cached;
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    {
      QPainter painter(&pixmap);
      paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    }
    pixmaps_.insert(key, pixmap);
    return pixmap;
  }

  // The copy loads the path again and starts with an empty cache.
  QIconEngine* clone() const override { return new SvgIconEngine(path_); }

 private:
  QString path_;
  QSvgRenderer renderer_;
  QHash<quint64, QPixmap> pixmaps_;
};

}  // namespace

QIcon LoadSvgIcon(const QString& path) {
  auto* engine = new SvgIconEngine(path);
  if (!engine->IsValid()) {
    delete engine;
    return QIcon();
  }
  // QIcon takes ownership of the engine, so only the failure path above deletes it.
  return QIcon(engine);
}
