/*
 * Drives the splitter with synthetic mouse events and checks what it reports before, during and
 * after a press. Button and drag tests follow one path: the press starts a tracking state, moves
 * change only what is shown, and the release commits the result or drops it. The expected numbers
 * rest on a 400 by 300 splitter whose bar is 6 pixels thick and starts at position 100. Signal
 * spies confirm that a committed change is announced once and an abandoned one not at all.
 */
#include "chrome/bi_splitter_wnd.h"

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "chrome/splitter_fixture.h"

using namespace splitter_test;

// Qt Test runs the private slots as separate test functions. Each builds its own window, so no
// splitter state carries over from one to the next.
class BiSplitterWndMouseTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test pairs this with the slot of the same name without _data, calls it first, and then runs
  // that slot once per row.
  void arrowCollapsesAndRestores_data();
  void arrowCollapsesAndRestores();
  void closeButtonHidesOnReleaseInside();
  void closeButtonReleasedOutsideDoesNothing();
  void buttonsAndCursorFollowThePointer();
  void draggingTheBarMovesItOnRelease_data();
  void draggingTheBarMovesItOnRelease();
  void draggingWhileFirstPaneCollapsedDoesNotMove();
  void hidingTheWindowEndsTracking();
  void releaseGivesTheFocusBackToTheActivePane();
};

void BiSplitterWndMouseTest::arrowCollapsesAndRestores_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("pane");
  QTest::addColumn<QRect>("collapsedBar");

  // The bar ends up against the edge of the collapsed pane: x 0 for pane 0, and 400 - 6 = 394 for
  // pane 1. The stacked rows do the same with y, where 300 - 6 = 294.
  QTest::newRow("left column") << 0x25 << 0 << QRect(0, 0, 6, 300);
  QTest::newRow("right pane") << 0x25 << 1 << QRect(394, 0, 6, 300);
  QTest::newRow("item list") << 0x32 << 0 << QRect(0, 0, 400, 6);
  QTest::newRow("item pane") << 0x32 << 1 << QRect(0, 294, 400, 6);
}

void BiSplitterWndMouseTest::arrowCollapsesAndRestores() {
  QFETCH(int, style);
  QFETCH(int, pane);
  QFETCH(QRect, collapsedBar);
  Fixture f(style, pane == 0 ? 0x441 : 0x001, pane == 1 ? 0x441 : 0x001);
  QWidget* window = pane == 0 ? f.a : f.b;
  // Only the pane created with 0x441 has an arrow; the other one's rectangle must be empty.
  QVERIFY(f.splitter->ArrowRect(1 - pane).isEmpty());

  Click(f.splitter, Centre(f.splitter->ArrowRect(pane)));
  QVERIFY(f.splitter->IsPaneCollapsed(pane));
  QVERIFY(window->isHidden());
  QCOMPARE(f.splitter->BarRect(), collapsedBar);
  QVERIFY(f.splitter->IsBarVisible());
  // The arrow has to travel with the bar, otherwise nothing would be left to click to restore the
  // pane.
  QVERIFY(f.splitter->ArrowRect(pane).intersects(collapsedBar));
  // The bar has jumped away from the pointer, so the arrow is neither hot nor pressed.
  QCOMPARE(f.splitter->ArrowState(pane), S::kNormal);

  // The rectangle is asked for again because the arrow has moved since the first click.
  Click(f.splitter, Centre(f.splitter->ArrowRect(pane)));
  QVERIFY(!f.splitter->IsPaneCollapsed(pane));
  QVERIFY(!window->isHidden());
  // Collapsing must not overwrite the stored position, which is what restoring goes back to.
  QCOMPARE(f.splitter->GetPosition(), 100);
}

void BiSplitterWndMouseTest::closeButtonHidesOnReleaseInside() {
  Fixture f(0x2A, 0x41, 0x255);
  QSignalSpy spy(f.splitter, &S::paneVisibilityChanged);
  const QPoint inside = Centre(f.splitter->CloseRect(1));
  QTest::mousePress(f.splitter, Qt::LeftButton, Qt::NoModifier, inside);
  // The press only starts tracking; the pane is hidden by the release.
  QCOMPARE(f.splitter->Tracking(), S::kTrackClose1);
  QCOMPARE(f.splitter->CloseState(1), S::kPressed);
  QTest::mouseRelease(f.splitter, Qt::LeftButton, Qt::NoModifier, inside);
  QCOMPARE(f.splitter->Tracking(), S::kTrackNone);
  QVERIFY(!f.splitter->IsPaneVisible(1));
  QVERIFY(f.b->isHidden());
  QCOMPARE(spy.count(), 1);
  // The signal carries the pane index and its new visibility.
  QCOMPARE(spy.at(0), (QVariantList{1, false}));
}

void BiSplitterWndMouseTest::closeButtonReleasedOutsideDoesNothing() {
  Fixture f(0x2A, 0x41, 0x255);
  QSignalSpy spy(f.splitter, &S::paneVisibilityChanged);
  const QRect close = f.splitter->CloseRect(1);
  const QPoint outside = close.topLeft() - QPoint(20, 0);
  QTest::mousePress(f.splitter, Qt::LeftButton, Qt::NoModifier, Centre(close));
  QTest::mouseMove(f.splitter, outside);
  QCOMPARE(f.splitter->CloseState(1), S::kNormal);  // shows normal while the pointer is out
  QTest::mouseMove(f.splitter, Centre(close));
  QCOMPARE(f.splitter->CloseState(1), S::kPressed);
  // Leaves the button a second time, so the release is judged by where the pointer is then, not by
  // its having been back inside.
  QTest::mouseMove(f.splitter, outside);
  QTest::mouseRelease(f.splitter, Qt::LeftButton, Qt::NoModifier, outside);
  QCOMPARE(f.splitter->Tracking(), S::kTrackNone);
  QCOMPARE(f.splitter->CloseState(1), S::kNormal);
  QVERIFY(f.splitter->IsPaneVisible(1));
  QCOMPARE(spy.count(), 0);
}

void BiSplitterWndMouseTest::buttonsAndCursorFollowThePointer() {
  Fixture f(0x25, 0x441, 0x255);
  S& s = *f.splitter;
  QTest::mouseMove(&s, Centre(s.ArrowRect(0)));
  QCOMPARE(s.ArrowState(0), S::kHot);
  QCOMPARE(s.cursor().shape(), Qt::ArrowCursor);
  QTest::mouseMove(&s, Centre(s.CloseRect(1)));
  QCOMPARE(s.ArrowState(0), S::kNormal);
  QCOMPARE(s.CloseState(1), S::kHot);
  // Near the top of the bar, clear of the arrow, which would show the plain arrow cursor instead.
  QTest::mouseMove(&s, QPoint(s.BarRect().x() + 2, 5));
  QCOMPARE(s.CloseState(1), S::kNormal);
  QCOMPARE(s.cursor().shape(), Qt::SplitHCursor);
  QTest::mouseMove(&s, Centre(s.CaptionRect(1)));
  QCOMPARE(s.cursor().shape(), Qt::ArrowCursor);

  QTest::mouseMove(&s, Centre(s.CloseRect(1)));
  QCOMPARE(s.CloseState(1), S::kHot);
  // The leave event is sent by hand; without a further move, it alone must clear the hot state.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&s, &leave);
  QCOMPARE(s.CloseState(1), S::kNormal);

  f.host.hide();  // pointer moves go to the top-level under the pointer
  Fixture stacked(0x32);
  QTest::mouseMove(stacked.splitter, QPoint(5, stacked.splitter->BarRect().y() + 2));
  QCOMPARE(stacked.splitter->cursor().shape(), Qt::SplitVCursor);
}

void BiSplitterWndMouseTest::draggingTheBarMovesItOnRelease_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("to");  // pointer x (side by side) or y
  QTest::addColumn<int>("trackingEdge");
  QTest::addColumn<int>("position");

  QTest::newRow("side, within") << 0x25 << 250 << 250 << 250;
  // The tracking bar stops at pane 0's window's left and at pane 1's window's right.
  QTest::newRow("side, left end") << 0x25 << 0 << 1 << 2;
  // The tracking bar and the final position have different limits: a pointer at 399 holds the
  // tracking bar at 393, and the release then settles at 392.
  QTest::newRow("side, right end") << 0x25 << 399 << 400 - 1 - 6 << 400 - 2 - 6;
  QTest::newRow("stacked, within") << 0x32 << 200 << 200 << 200;
  QTest::newRow("stacked, top") << 0x32 << 0 << 0 << 2;
  QTest::newRow("stacked, bottom") << 0x32 << 299 << 300 - 1 - 6 << 300 - 2 - 6;
}

void BiSplitterWndMouseTest::draggingTheBarMovesItOnRelease() {
  QFETCH(int, style);
  QFETCH(int, to);
  QFETCH(int, trackingEdge);
  QFETCH(int, position);
  Fixture f(style);
  S& s = *f.splitter;
  const bool side = style & 0x01;
  QSignalSpy spy(&s, &S::positionChanged);
  const QPoint target = side ? QPoint(to, 150) : QPoint(200, to);

  QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, Centre(s.BarRect()));
  QCOMPARE(s.Tracking(), S::kTrackBar);
  QCOMPARE(s.TrackingRect(), s.BarRect());
  QTest::mouseMove(&s, target);
  QCOMPARE(side ? s.TrackingRect().x() : s.TrackingRect().y(), trackingEdge);
  QCOMPARE(s.GetPosition(), 100);  // nothing moves before the release
  // The tracking bar inverts every other pixel of what it covers, and is gone after the release.
  const QPoint probe = s.TrackingRect().topLeft() + QPoint(2, 2);
  // Takes the darker of two neighbouring pixels, since only one of them is inverted. The probe is
  // captured by value, so the same spot is examined before and after the release.
  const auto inverted = [&f, probe] {
    const QImage shot = f.host.grab().toImage();
    return std::min(shot.pixelColor(probe).lightness(),
                    shot.pixelColor(probe + QPoint(1, 0)).lightness()) < 60;
  };
  QVERIFY(inverted());
  QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, target);
  QVERIFY(!inverted());
  QCOMPARE(s.Tracking(), S::kTrackNone);
  QCOMPARE(s.GetPosition(), position);
  // The whole drag gives one signal, carrying the limited position rather than the pointer's.
  QCOMPARE(spy.count(), 1);
  QCOMPARE(spy.at(0).at(0).toInt(), position);
}

void BiSplitterWndMouseTest::draggingWhileFirstPaneCollapsedDoesNotMove() {
  Fixture f(0x25, 0x441);
  S& s = *f.splitter;
  QSignalSpy spy(&s, &S::positionChanged);
  s.ToggleCollapse(0);
  const QPoint onBar(3, 5);  // above the arrows
  QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, onBar);
  // Tracking starts even with the pane collapsed; it is the release that must leave the bar alone.
  QCOMPARE(s.Tracking(), S::kTrackBar);
  QTest::mouseMove(&s, QPoint(200, 5));
  QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, QPoint(200, 5));
  QCOMPARE(s.BarRect(), QRect(0, 0, 6, 300));
  QVERIFY(s.IsPaneCollapsed(0));
  QCOMPARE(spy.count(), 0);
  // Expanding again shows that the drag to 200 did not replace the stored 100.
  s.ToggleCollapse(0);
  QCOMPARE(s.GetPosition(), 100);
}

void BiSplitterWndMouseTest::hidingTheWindowEndsTracking() {
  Fixture f(0x2A, 0x41, 0x255);
  S& s = *f.splitter;
  QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, Centre(s.CloseRect(1)));
  QCOMPARE(s.CloseState(1), S::kPressed);
  // Hidden with the button still down and no release sent, so hiding itself has to cancel the
  // press without closing the pane.
  f.host.hide();
  QCOMPARE(s.Tracking(), S::kTrackNone);
  QCOMPARE(s.CloseState(1), S::kNormal);
  QVERIFY(s.IsPaneVisible(1));

  f.host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&f.host));
  QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, Centre(s.BarRect()));
  QCOMPARE(s.Tracking(), S::kTrackBar);
  f.host.hide();
  QCOMPARE(s.Tracking(), S::kTrackNone);
  QCOMPARE(s.GetPosition(), 100);
}

void BiSplitterWndMouseTest::releaseGivesTheFocusBackToTheActivePane() {
  QWidget host;
  host.resize(400, 300);
  auto* splitter = new S();
  splitter->Create(&host, 0x25, 1);
  splitter->setGeometry(0, 0, 400, 300);
  // Line edits accept keyboard focus, which the checks below depend on.
  auto* first = new QLineEdit();
  auto* second = new QLineEdit();
  splitter->SetPane(0, 0x441, QString(), first);
  splitter->SetPane(1, 0, QString(), second);
  splitter->SetBarWidth(6);
  splitter->SetPosition(100);
  host.show();
  // A widget reports focus only while its window is active, so this wait must come before the
  // focus checks.
  QVERIFY(QTest::qWaitForWindowActive(&host));
  splitter->SetActivePane(0);
  QCOMPARE(splitter->GetActivePane(), 0);
  QVERIFY(first->hasFocus());

  // The bar covers x 100 to 105, so 103 lands on it.
  QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(103, 5));
  QVERIFY(splitter->hasFocus());  // the splitter takes the focus while the bar is dragged
  QTest::mouseMove(splitter, QPoint(150, 5));
  QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(150, 5));
  QCOMPARE(splitter->GetPosition(), 150);
  QVERIFY(first->hasFocus());
}

// Supplies main with an application object. The moc output is included below because the Q_OBJECT
// class is declared in a source file, not a header.
QTEST_MAIN(BiSplitterWndMouseTest)
#include "bi_splitter_wnd_mouse_test.moc"
