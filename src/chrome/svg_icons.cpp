#include "chrome/svg_icons.h"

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

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }

  QIconEngine* clone() const override { return new SvgIconEngine(path_); }

 private:
  QString path_;
  QSvgRenderer renderer_;
};

}  // namespace

QIcon LoadSvgIcon(const QString& path) {
  auto* engine = new SvgIconEngine(path);
  if (!engine->IsValid()) {
    delete engine;
    return QIcon();
  }
  return QIcon(engine);
}
