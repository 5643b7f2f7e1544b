/*
 * Builds real splitters inside Qt windows and compares the rectangles, hidden flags and signals
 * they end up with against expected values. The table-driven tests make a fresh two-pane Fixture
 * per row, change positions, sizes or pane states, and read the result back through the splitter
 * and its pane windows. The nested tests put one splitter in a pane of another and follow how a
 * hide or show travels between them. The last test paints three splitters and looks at the pixels.
 * A position is the pixel where the bar starts.
 */
#include "chrome/bi_splitter_wnd.h"

#include <algorithm>

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include "chrome/splitter_fixture.h"

using namespace splitter_test;

class BiSplitterWndTest : public QObject {
  Q_OBJECT

 private slots:
  void createMakesAHiddenChildThatSetPaneShows();
  // Qt Test pairs these by name: the slot ending in _data fills a table, and the test of the same
  // name runs once per row. Renaming one without the other leaves QFETCH without its data.
  void layoutByVisibleAndCollapsedPanes_data();
  void layoutByVisibleAndCollapsedPanes();
  void paneGeometryWithCaption_data();
  void paneGeometryWithCaption();
  void arrowsSitOnTheBar_data();
  void arrowsSitOnTheBar();
  void resizeRules_data();
  void resizeRules();
  void positionClamp_data();
  void positionClamp();
  void positionKeptUntilTheFirstSize();
  void hidingAndShowingAPaneRestoresTheSplit();
  void lastPaneOfNestedSplitterHidesItInTheParent();
  void showingAPaneOfAHiddenNestedSplitterShowsOnlyThatPane();
  void lastPaneOfTopSplitterHidesTheSplitter();
  void mainFrameLayoutPaintsCaptionAndArrows();
};

void BiSplitterWndTest::createMakesAHiddenChildThatSetPaneShows() {
  QWidget host;
  // Declared after host so that it is destroyed first. In the other order host's destructor would
  // delete its child, which lives on the stack.
  S splitter;
  QVERIFY(!splitter.Create(nullptr, 0x25, 3));
  QVERIFY(splitter.Create(&host, 0x25, 3));
  QCOMPARE(splitter.parentWidget(), &host);
  QVERIFY(splitter.isHidden());
  QVERIFY(splitter.geometry().isEmpty());
  QCOMPARE(splitter.Style(), 0x25);
  QCOMPARE(splitter.property("childId").toInt(), 3);
  QCOMPARE(splitter.GetActivePane(), -1);
  QCOMPARE(splitter.BarWidth(), 3);

  // A nested splitter can be made before its pane is set. It is marked for automatic deletion,
  // unlike the outer one, which the test itself owns.
  CBiSplitterWnd* nested = splitter.CreateNestedSplitter(1, 0x2A);
  QVERIFY(nested->IsAutoDelete());
  QVERIFY(!splitter.IsAutoDelete());
  QCOMPARE(nested->parentWidget(), &splitter);
  QCOMPARE(nested->Style(), 0x2A);

  auto* view = new QLabel(QStringLiteral("视图"));
  // SetPane() reparents the window to the splitter, stores the flags, shows the splitter that
  // Create() left hidden and makes this pane the active one.
  splitter.SetPane(1, 0x41, QString(), view);
  QCOMPARE(view->parentWidget(), &splitter);
  QCOMPARE(splitter.GetPane(1), view);
  QCOMPARE(splitter.PaneFlags(1), 0x41);
  QVERIFY(!splitter.isHidden());
  QCOMPARE(splitter.GetActivePane(), 1);
}

// Each row starts from 400 x 300 with the bar at 100 and applies its steps in order. A hidden pane
// gives up its space and the bar goes too; a collapsed pane gives up its space but the bar stays,
// at the splitter's edge.
void BiSplitterWndTest::layoutByVisibleAndCollapsedPanes_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<QString>("steps");  // h0/h1 hide a pane, c0/c1 collapse one
  QTest::addColumn<QRect>("pane0");    // null: not checked (the pane is hidden)
  QTest::addColumn<QRect>("bar");      // null: the bar is hidden
  QTest::addColumn<QRect>("pane1");
  QTest::addColumn<QRect>("window0");  // null: the window is hidden
  QTest::addColumn<QRect>("window1");
  QTest::addColumn<bool>("splitterShown");

  const QRect none;
  // Pane 0 ends where the bar starts and pane 1 gets the rest: 400 - 100 - 6 = 294. Flags 0x001
  // give a border of 1, so the window in the 100 x 300 pane is 98 x 298.
  QTest::newRow("side split") << 0x21 << "" << QRect(0, 0, 100, 300) << QRect(100, 0, 6, 300)
                              << QRect(106, 0, 294, 300) << QRect(1, 1, 98, 298)
                              << QRect(107, 1, 292, 298) << true;
  QTest::newRow("side first hidden") << 0x21 << "h0" << none << none << QRect(0, 0, 400, 300)
                                     << none << QRect(1, 1, 398, 298) << true;
  QTest::newRow("side second hidden") << 0x21 << "h1" << QRect(0, 0, 400, 300) << none << none
                                      << QRect(1, 1, 398, 298) << none << true;
  // A collapsed pane keeps the rectangle of its last split.
  QTest::newRow("side second collapsed")
      << 0x21 << "c1" << QRect(0, 0, 394, 300) << QRect(394, 0, 6, 300) << QRect(106, 0, 294, 300)
      << QRect(1, 1, 392, 298) << none << true;
  // Collapsing the first pane moves the bar to 0 and leaves 400 - 6 = 394 for the second;
  // collapsing the second, in the row above, moves the bar to 394.
  QTest::newRow("side first collapsed")
      << 0x21 << "c0" << QRect(0, 0, 100, 300) << QRect(0, 0, 6, 300) << QRect(6, 0, 394, 300)
      << none << QRect(7, 1, 392, 298) << true;
  QTest::newRow("side both hidden")
      << 0x21 << "h0 h1" << none << none << none << none << none << false;
  QTest::newRow("stacked split") << 0x22 << "" << QRect(0, 0, 400, 100) << QRect(0, 100, 400, 6)
                                 << QRect(0, 106, 400, 194) << QRect(1, 1, 398, 98)
                                 << QRect(1, 107, 398, 192) << true;
  QTest::newRow("stacked first hidden") << 0x22 << "h0" << none << none << QRect(0, 0, 400, 300)
                                        << none << QRect(1, 1, 398, 298) << true;
  QTest::newRow("stacked second hidden") << 0x22 << "h1" << QRect(0, 0, 400, 300) << none << none
                                         << QRect(1, 1, 398, 298) << none << true;
  QTest::newRow("stacked second collapsed")
      << 0x22 << "c1" << QRect(0, 0, 400, 294) << QRect(0, 294, 400, 6) << QRect(0, 106, 400, 194)
      << QRect(1, 1, 398, 292) << none << true;
  QTest::newRow("stacked first collapsed")
      << 0x22 << "c0" << QRect(0, 0, 400, 100) << QRect(0, 0, 400, 6) << QRect(0, 6, 400, 294)
      << none << QRect(1, 7, 398, 292) << true;
  QTest::newRow("flat frames change nothing")
      << 0x01 << "" << QRect(0, 0, 100, 300) << QRect(100, 0, 6, 300) << QRect(106, 0, 294, 300)
      << QRect(1, 1, 98, 298) << QRect(107, 1, 292, 298) << true;
}

void BiSplitterWndTest::layoutByVisibleAndCollapsedPanes() {
  QFETCH(int, style);
  QFETCH(QString, steps);
  QFETCH(QRect, pane0);
  QFETCH(QRect, bar);
  QFETCH(QRect, pane1);
  QFETCH(QRect, window0);
  QFETCH(QRect, window1);
  QFETCH(bool, splitterShown);

  Fixture f(style);
  // SkipEmptyParts matters for the rows without steps: an empty string would otherwise split into
  // one empty part, and at(1) would read past its end. A step such as c1 is a letter followed by
  // the pane's index.
  for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
    const int index = step.at(1).digitValue();
    if (step.at(0) == 'h') f.splitter->HidePane(index);
    if (step.at(0) == 'c') f.splitter->ToggleCollapse(index);
  }
  if (!pane0.isNull()) QCOMPARE(f.splitter->PaneRect(0), pane0);
  if (!pane1.isNull()) QCOMPARE(f.splitter->PaneRect(1), pane1);
  QCOMPARE(f.splitter->IsBarVisible(), !bar.isNull());
  if (!bar.isNull()) QCOMPARE(f.splitter->BarRect(), bar);
  QCOMPARE(f.a->isHidden(), window0.isNull());
  QCOMPARE(f.b->isHidden(), window1.isNull());
  if (!window0.isNull()) QCOMPARE(f.a->geometry(), window0);
  if (!window1.isNull()) QCOMPARE(f.b->geometry(), window1);
  QCOMPARE(!f.splitter->isHidden(), splitterShown);
  // A collapsed pane still counts as visible: in the c0 rows its window is hidden while
  // IsPaneVisible(0) stays true.
  QCOMPARE(f.splitter->IsPaneVisible(0), splitterShown && !steps.contains("h0"));
  QCOMPARE(f.splitter->IsPaneCollapsed(0), steps.contains("c0"));
  QCOMPARE(f.splitter->IsPaneCollapsed(1), steps.contains("c1"));
}

void BiSplitterWndTest::paneGeometryWithCaption_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("flags");
  QTest::addColumn<int>("paneWidth");
  QTest::addColumn<int>("border");
  QTest::addColumn<int>("frameHeight");  // caption frame lines that add to the caption's height
  QTest::addColumn<bool>("smallCaption");
  QTest::addColumn<int>("closeTopOffset");  // -1: no close button
  QTest::addColumn<int>("closeRightInset");

  QTest::newRow("search form: small, one line, 3-D")
      << 0x21 << 0x255 << 300 << 1 << 2 << true << 1 << 1;
  QTest::newRow("small, one line, flat") << 0x01 << 0x255 << 300 << 1 << 1 << true << 0 << 1;
  QTest::newRow("caption height, two lines, 3-D, border 2")
      << 0x21 << 0x22A << 300 << 2 << 4 << false << 2 << 2;
  QTest::newRow("caption without frame or close button")
      << 0x21 << 0x011 << 300 << 1 << 0 << true << -1 << 0;
  // (right - b) - 2c - b - left < m: no room for the close button.
  QTest::newRow("too narrow for the close button")
      << 0x21 << 0x215 << 10 << 1 << 2 << true << -1 << 0;
}

void BiSplitterWndTest::paneGeometryWithCaption() {
  QFETCH(int, style);
  QFETCH(int, flags);
  QFETCH(int, paneWidth);
  QFETCH(int, border);
  QFETCH(int, frameHeight);
  QFETCH(bool, smallCaption);
  QFETCH(int, closeTopOffset);
  QFETCH(int, closeRightInset);

  // Pane 1 of a side-by-side splitter, so the pane does not start at 0.
  Fixture f(style, 0x001, flags, QSize(106 + paneWidth, 300));
  const S& s = *f.splitter;
  const QRect pane = s.PaneRect(1);
  // The bar at 100 plus its 6 leaves pane 1 exactly paneWidth. Even at 10, where the splitter is
  // 116 wide, 100 is below the upper limit of 116 - (2 x 1 + 6) = 108, so the position is not
  // clamped.
  QCOMPARE(pane, QRect(106, 0, paneWidth, 300));
  const int m = smallCaption ? s.SmallCaptionHeight() : s.CaptionHeight();
  // First row, with m as the small caption height: the caption is at (107, 1), 298 wide and 2 + m
  // high. The close button ends at 404, 1 short of the caption's right edge, so it starts at x =
  // 404 - m and y = 2. The window starts at y = 3 + m and is 296 - m high.
  const QRect caption(pane.x() + border, border, paneWidth - 2 * border, frameHeight + m);
  QCOMPARE(s.CaptionRect(1), caption);
  if (closeTopOffset < 0) {
    QVERIFY(s.CloseRect(1).isEmpty());
  } else {
    const int right = caption.x() + caption.width() - closeRightInset;
    QCOMPARE(s.CloseRect(1), QRect(right - m, caption.y() + closeTopOffset, m, m));
  }
  const QRect window(pane.x() + border, border + caption.height(), paneWidth - 2 * border,
                     300 - 2 * border - caption.height());
  QCOMPARE(s.WindowRect(1), window);
  QCOMPARE(f.b->geometry(), window);
}

void BiSplitterWndTest::arrowsSitOnTheBar_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("flags0");
  QTest::addColumn<int>("flags1");
  QTest::newRow("side, both") << 0x21 << 0x441 << 0x801;
  QTest::newRow("stacked, both") << 0x22 << 0x441 << 0x801;
  QTest::newRow("side, first only") << 0x21 << 0x441 << 0x001;
}

void BiSplitterWndTest::arrowsSitOnTheBar() {
  QFETCH(int, style);
  QFETCH(int, flags0);
  QFETCH(int, flags1);
  Fixture f(style, flags0, flags1);
  const S& s = *f.splitter;
  const QRect bar = s.BarRect();
  const int cx = s.CaptionButtonSize().width();
  const int cy = s.CaptionButtonSize().height();
  const int flags[] = {flags0, flags1};
  for (int i = 0; i < 2; ++i) {
    // Either bit of 0xC00 gives the pane an arrow; 0x441 has one of them and 0x801 the other. The
    // third row also shows that the first arrow keeps its place when the second is absent.
    if ((flags[i] & 0xC00) == 0) {
      QVERIFY(s.ArrowRect(i).isEmpty());
    } else if (style & 0x01) {
      QCOMPARE(s.ArrowRect(i), QRect(bar.x(), bar.height() / 2 - 2 * cx + 3 * i * cy, 6, cy));
    } else {
      // For a bar 400 wide the arrows start at 200 - 2 * cx and 200 + cx, which leaves a gap of 2
      // * cx around the middle.
      QCOMPARE(s.ArrowRect(i), QRect(bar.width() / 2 + (3 * i - 2) * cx, bar.y(), cx, 6));
    }
  }
}

void BiSplitterWndTest::resizeRules_data() {
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("firstWidth");
  QTest::addColumn<int>("secondWidth");
  QTest::addColumn<int>("position");

  // Set at 100 of 400.
  QTest::newRow("0x04 first pane keeps its size") << 0x25 << 600 << 600 << 100;
  QTest::newRow("no rule bits: like 0x04") << 0x21 << 600 << 600 << 100;
  // The second pane's share, counted from the position, is 400 - 100 = 300 and stays: 600 - 300 =
  // 300.
  QTest::newRow("0x08 second pane keeps its size") << 0x29 << 600 << 600 << 300;
  QTest::newRow("0x08 remembers the size each time") << 0x29 << 600 << 500 << 200;
  // 300 - 300 = 0 lies below the lower limit, so the result is 2, twice the border of 1.
  QTest::newRow("0x08 shrinking past the first pane clamps") << 0x29 << 300 << 300 << 2;
  // 600 * 100 / 400 = 150; the next row ends at 500 * 100 / 400 = 125.
  QTest::newRow("0x10 the position scales") << 0x31 << 600 << 600 << 150;
  QTest::newRow("0x10 scales from the size it was set at") << 0x31 << 600 << 500 << 125;
  // 401 * 100 / 400 = 100.25 goes down to 100; in the next row 402 gives 100.5, which goes up to
  // 101.
  QTest::newRow("0x10 rounds") << 0x31 << 401 << 401 << 100;
  QTest::newRow("0x10 rounds up") << 0x31 << 402 << 402 << 101;
  QTest::newRow("0x0C is no rule of its own: like 0x04") << 0x2D << 600 << 600 << 100;
  QTest::newRow("stacked 0x08") << 0x2A << 600 << 600 << 300;
}

void BiSplitterWndTest::resizeRules() {
  QFETCH(int, style);
  QFETCH(int, firstWidth);
  QFETCH(int, secondWidth);
  QFETCH(int, position);

  const bool side = style & 0x01;
  Fixture f(style, 0x001, 0x001, side ? QSize(400, 300) : QSize(300, 400));
  auto sized = [side](int n) { return side ? QSize(n, 300) : QSize(300, n); };
  // The host is sized for the larger of the two steps first. Rows with equal sizes see one real
  // change, because QWidget::resize() to the current size does nothing.
  f.host.resize(sized(std::max(firstWidth, secondWidth)));
  f.splitter->resize(sized(firstWidth));
  f.splitter->resize(sized(secondWidth));
  QCOMPARE(f.splitter->GetPosition(), position);
  const QRect bar = f.splitter->BarRect();
  QCOMPARE(side ? bar.x() : bar.y(), position);
  const QRect pane1 = f.splitter->PaneRect(1);
  // x() + width() is the edge itself, where QRect::right() would give one less. It must meet the
  // splitter's end, so that no strip is left over.
  QCOMPARE(side ? pane1.x() + pane1.width() : pane1.y() + pane1.height(), secondWidth);
}

// In a splitter 400 wide with a bar of 6, the lowest position is twice the first pane's border,
// and the highest leaves room for the bar and twice the second pane's border: 400 - (2 x 1 + 6) =
// 392, or 390 with border 2.
void BiSplitterWndTest::positionClamp_data() {
  QTest::addColumn<int>("flags0");
  QTest::addColumn<int>("flags1");
  QTest::addColumn<int>("set");
  QTest::addColumn<bool>("fromEnd");
  QTest::addColumn<int>("position");

  QTest::newRow("1 with border 1 becomes 2") << 0x001 << 0x001 << 1 << false << 2;
  QTest::newRow("0 with border 2 becomes 4") << 0x002 << 0x001 << 0 << false << 4;
  QTest::newRow("negative without border becomes 0") << 0x000 << 0x000 << -5 << false << 0;
  QTest::newRow("beyond the width: width - (2 x border 1 + bar)")
      << 0x001 << 0x001 << 1000 << false << 392;
  QTest::newRow("beyond the width, second border 2") << 0x001 << 0x002 << 1000 << false << 390;
  QTest::newRow("at the upper limit stays") << 0x001 << 0x001 << 392 << false << 392;
  // The distance counts back from the far edge, 400 - 50 = 350, and then the same limits apply:
  // 400 - 500 = -100 becomes 2.
  QTest::newRow("from the end") << 0x001 << 0x001 << 50 << true << 350;
  QTest::newRow("from the end past the start") << 0x001 << 0x001 << 500 << true << 2;
}

void BiSplitterWndTest::positionClamp() {
  QFETCH(int, flags0);
  QFETCH(int, flags1);
  QFETCH(int, set);
  QFETCH(bool, fromEnd);
  QFETCH(int, position);
  Fixture f(0x25, flags0, flags1);
  if (fromEnd) {
    f.splitter->SetPositionFromEnd(set);
  } else {
    f.splitter->SetPosition(set);
  }
  QCOMPARE(f.splitter->GetPosition(), position);
  QCOMPARE(f.splitter->BarRect(), QRect(position, 0, 6, 300));
}

void BiSplitterWndTest::positionKeptUntilTheFirstSize() {
  // The main frame sets the position before the splitter has a size.
  QWidget host;
  S* splitter = new S();
  splitter->Create(&host, 0x25, 0xE900);
  splitter->SetPane(0, 0x441, QString(), new QWidget());
  splitter->SetPane(1, 0, QString(), new QWidget());
  splitter->SetBarWidth(6);
  // Create() leaves the geometry empty, so an upper limit worked out now would be 0 - 6 = -6. The
  // value has to be kept as it is until setGeometry() brings a real width.
  splitter->SetPosition(200);
  host.resize(800, 600);
  splitter->setGeometry(0, 0, 800, 600);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host));
  QCOMPARE(splitter->GetPosition(), 200);
  QCOMPARE(splitter->BarRect(), QRect(200, 0, 6, 600));
}

void BiSplitterWndTest::hidingAndShowingAPaneRestoresTheSplit() {
  Fixture f(0x2A);
  QSignalSpy spy(f.splitter, &S::paneVisibilityChanged);
  // HidePane() also takes a window and looks up the pane that holds it, so the signal still
  // reports index 1.
  f.splitter->HidePane(f.b);
  QVERIFY(!f.splitter->IsPaneVisible(1));
  QVERIFY(!f.splitter->IsBarVisible());
  QCOMPARE(f.a->geometry(), QRect(1, 1, 398, 298));
  QCOMPARE(spy.count(), 1);
  QCOMPARE(spy.at(0), (QVariantList{1, false}));

  f.splitter->HidePane(new QWidget(&f.host));  // in neither pane: ignored
  QCOMPARE(spy.count(), 1);

  f.splitter->ShowPane(1);
  QVERIFY(f.splitter->IsPaneVisible(1));
  QVERIFY(f.splitter->IsBarVisible());
  QCOMPARE(f.splitter->BarRect(), QRect(0, 100, 400, 6));
  QVERIFY(!f.b->isHidden());
  QCOMPARE(spy.count(), 2);
  QCOMPARE(spy.at(1), (QVariantList{1, true}));

  f.splitter->ShowPane(1);  // already shown: nothing
  QCOMPARE(spy.count(), 2);
}

// The main frame's left column: an outer side-by-side splitter whose first pane is a stacked
// splitter holding the tree over the search form.
struct NestedFixture {
  // The order matters: outer gets its geometry first, inner is filled and only then handed to
  // outer as pane 0, and SetPositionFromEnd() comes last because it counts from inner's height,
  // which inner gets from outer's layout.
  NestedFixture() {
    host.resize(600, 400);
    outer->Create(&host, 0x25, 0xE900);
    outer->setGeometry(0, 0, 600, 400);
    inner = outer->CreateNestedSplitter(0, 0x2A);
    inner->SetPane(0, 0x41, QString(), tree);
    inner->SetPane(1, 0x255, QStringLiteral("搜索"), search);
    inner->SetBarWidth(6);
    outer->SetPane(0, 0x441, QString(), inner);
    outer->SetPane(1, 0, QString(), right);
    outer->SetBarWidth(6);
    outer->SetPosition(200);
    inner->SetPositionFromEnd(120);
    host.show();
    if (!QTest::qWaitForWindowExposed(&host)) qFatal("window not exposed");
  }

  QWidget host;
  // None of these pointers is deleted by hand: each widget gets a parent in the constructor, so
  // host's destructor takes the whole tree down.
  S* outer = new S();
  S* inner = nullptr;
  QWidget* tree = new QWidget();
  QWidget* search = new QWidget();
  QWidget* right = new QWidget();
};

void BiSplitterWndTest::lastPaneOfNestedSplitterHidesItInTheParent() {
  NestedFixture f;
  QSignalSpy outerSpy(f.outer, &S::paneVisibilityChanged);
  QSignalSpy innerSpy(f.inner, &S::paneVisibilityChanged);
  f.inner->HidePane(1);
  QVERIFY(f.outer->IsPaneVisible(0));
  QVERIFY(f.search->isHidden());
  QCOMPARE(outerSpy.count(), 0);

  f.inner->HidePane(0);  // the last visible pane: the outer splitter hides the whole column
  QVERIFY(!f.outer->IsPaneVisible(0));
  QVERIFY(f.inner->isHidden());
  QVERIFY(!f.inner->IsPaneVisible(0));
  QVERIFY(!f.outer->IsBarVisible());
  QCOMPARE(f.outer->PaneRect(1), QRect(0, 0, 600, 400));
  QCOMPARE(outerSpy.count(), 1);
  QCOMPARE(outerSpy.at(0), (QVariantList{0, false}));
  // Both splitters report the same step: inner for its own pane 0, outer for the pane that holds
  // inner.
  QCOMPARE(innerSpy.last(), (QVariantList{0, false}));

  f.inner->ShowPane(0);  // its flag stayed set: the column comes back with the tree alone
  QVERIFY(f.outer->IsPaneVisible(0));
  QVERIFY(!f.inner->isHidden());
  QVERIFY(f.inner->IsPaneVisible(0));
  QVERIFY(!f.inner->IsPaneVisible(1));
  QCOMPARE(f.outer->BarRect(), QRect(200, 0, 6, 400));
  QCOMPARE(f.tree->geometry(), QRect(1, 1, f.inner->width() - 2, f.inner->height() - 2));
  QCOMPARE(outerSpy.last(), (QVariantList{0, true}));
  QCOMPARE(innerSpy.last(), (QVariantList{0, true}));

  f.inner->ShowPane(1);
  QVERIFY(f.inner->IsPaneVisible(1));
  // The distance of 120 from the end has survived both hides and the time when the tree filled the
  // whole of inner.
  QCOMPARE(f.inner->BarRect(), QRect(0, f.inner->height() - 120, f.inner->width(), 6));
}

void BiSplitterWndTest::showingAPaneOfAHiddenNestedSplitterShowsOnlyThatPane() {
  NestedFixture f;
  f.inner->HidePane(1);
  f.outer->HidePane(f.inner);  // the column itself hidden by the outer splitter
  QVERIFY(f.inner->isHidden());

  // Here outer hid the column while the tree was still shown inside it. Asking for the search form
  // must bring the column back with that pane alone, so inner has to drop the tree rather than
  // restore its earlier state.
  f.inner->ShowPane(1);
  QVERIFY(f.outer->IsPaneVisible(0));
  QVERIFY(f.inner->IsPaneVisible(1));
  QVERIFY(!f.inner->IsPaneVisible(0));
  QVERIFY(f.tree->isHidden());
  QCOMPARE(f.search->geometry().height(), f.inner->height() - 2 - f.inner->CaptionRect(1).height());
}

void BiSplitterWndTest::lastPaneOfTopSplitterHidesTheSplitter() {
  Fixture f(0x25);
  f.splitter->HidePane(0);
  // With no splitter around it, the splitter hides itself when its last visible pane goes.
  // ShowPane() then brings back the splitter and the pane asked for, and leaves the other one
  // hidden.
  f.splitter->HidePane(1);
  QVERIFY(f.splitter->isHidden());
  QVERIFY(f.b->isHidden());

  f.splitter->ShowPane(1);
  QVERIFY(!f.splitter->isHidden());
  QVERIFY(f.splitter->IsPaneVisible(1));
  QVERIFY(!f.splitter->IsPaneVisible(0));
  QCOMPARE(f.b->geometry(), QRect(1, 1, 398, 298));
}

void BiSplitterWndTest::mainFrameLayoutPaintsCaptionAndArrows() {
  QWidget host;
  host.resize(760, 480);
  auto* outer = new S();
  outer->Create(&host, 0x25, 0xE900);
  outer->setGeometry(0, 0, 760, 480);
  S* left = outer->CreateNestedSplitter(0, 0x2A);
  S* right = outer->CreateNestedSplitter(1, 0x32);

  auto* tree = new QTreeWidget();
  tree->setHeaderHidden(true);
  auto* group = new QTreeWidgetItem(tree, {QStringLiteral("新闻")});
  new QTreeWidgetItem(group, {QStringLiteral("科技频道(3/20)")});
  new QTreeWidgetItem(group, {QStringLiteral("体育频道(0/15)")});
  tree->expandAll();
  auto* list = new QListWidget();
  list->addItems({QStringLiteral("第一条新闻"), QStringLiteral("第二条新闻")});
  auto* page = new QTextBrowser();
  page->setHtml(QStringLiteral("<h3>第一条新闻</h3><p>正文</p>"));

  left->SetPane(0, 0x41, QString(), tree);
  left->SetPane(1, 0x255, QStringLiteral("搜索"), new QLabel(QStringLiteral("关键字")));
  left->SetBarWidth(6);
  right->SetPane(0, 0x441, QString(), list);
  right->SetPane(1, 0, QString(), page);
  right->SetBarWidth(6);
  outer->SetPane(0, 0x441, QString(), left);
  outer->SetPane(1, 0, QString(), right);
  outer->SetBarWidth(6);
  outer->SetPosition(200);
  right->SetPosition(150);
  left->SetPositionFromEnd(140);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host));

  // grab() renders the widgets themselves, so other windows on the screen play no part. The reads
  // below use widget coordinates as image coordinates, which agree at a device pixel ratio of 1.
  const QImage shot = host.grab().toImage();
  const QString file = qEnvironmentVariable("GLEANPOST_SPLITTER_PNG");
  if (!file.isEmpty()) shot.save(file);

  // left sits inside outer, so its rectangles have to be moved into window coordinates first.
  // outer lies at (0, 0) in host, which is why its ArrowRect() is used unchanged further down.
  const auto inLeft = [left](const QPoint& p) { return left->mapTo(left->window(), p); };
  const QColor face = left->palette().color(QPalette::Button);
  const QRect close = left->CloseRect(1);
  QVERIFY(!close.isEmpty());
  // Subtracting (4, -3) goes 4 left and 3 down from the button's corner, to a spot of bare
  // caption.
  QCOMPARE(shot.pixelColor(inLeft(close.topLeft() - QPoint(4, -3))), face);  // caption fill
  const auto hasBlack = [&shot](const QRect& rc) {
    for (int y = rc.top(); y <= rc.bottom(); ++y) {
      for (int x = rc.left(); x <= rc.right(); ++x) {
        if (shot.pixelColor(x, y) == Qt::black) return true;
      }
    }
    return false;
  };
  QVERIFY(hasBlack(QRect(inLeft(close.topLeft()), close.size())));  // the cross
  QVERIFY(hasBlack(outer->ArrowRect(0)));
  QVERIFY(hasBlack(
      QRect(right->mapTo(&host, right->ArrowRect(0).topLeft()), right->ArrowRect(0).size())));
  // Some caption text in the text colour's direction, left of the close button.
  const QRect caption = left->CaptionRect(1);
  bool text = false;
  for (int x = caption.left() + 2; x < close.left() && !text; ++x) {
    // Smoothed glyphs need not contain the exact text colour, so a clearly darker pixel is enough:
    // with a face lightness of 240 it has to be below 160.
    text = shot.pixelColor(inLeft(QPoint(x, caption.center().y()))).lightness() <
           face.lightness() - 80;
  }
  QVERIFY(text);
}

QTEST_MAIN(BiSplitterWndTest)
#include "bi_splitter_wnd_test.moc"
