#pragma once

// Shared by the splitter tests: one splitter in a shown top-level window.

#include <QTest>
#include <QWidget>

#include "chrome/bi_splitter_wnd.h"

namespace splitter_test {
using S = CBiSplitterWnd;

inline QPoint Centre(const QRect& rc) {
  return QPoint(rc.x() + rc.width() / 2, rc.y() + rc.height() / 2);
}

// A shown top-level holding one splitter of 400 x 300 with a bar of 6 at position 100 and two
// plain pane windows.
struct Fixture {
  explicit Fixture(int style, int flags0 = 0x001, int flags1 = 0x001, QSize size = QSize(400, 300),
                   int position = 100) {
    host.resize(size);
    splitter->Create(&host, style, 7);
    splitter->setGeometry(QRect(QPoint(0, 0), size));
    splitter->SetPane(0, flags0, QStringLiteral("甲"), a);
    splitter->SetPane(1, flags1, QStringLiteral("乙"), b);
    splitter->SetBarWidth(6);
    splitter->SetPosition(position);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host)) qFatal("window not exposed");
  }

  QWidget host;
  S* splitter = new S();
  QWidget* a = new QWidget();
  QWidget* b = new QWidget();
};

inline void Click(QWidget* widget, const QPoint& at) {
  QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

}  // namespace splitter_test
