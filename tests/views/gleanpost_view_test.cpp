/*
 * Drives a CGleanpostView through its public calls, synthetic mouse and key events and grabbed
 * pixels, then checks the rows, the sort state, the drawing and the signals. Most tests load the
 * same sample rows with FillSamples, reorder or select them, and read them back through Keys or
 * SelectedRows; a number stored in each row leads back to the sample it came from. No view is
 * shared: each run of a test builds its own, so the constant sample table is the only common data.
 * Tests that click or read pixels show the widget and wait for it to be exposed first, because
 * they depend on laid-out positions.
 */
#include "views/gleanpost_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "platform/code_page.h"
#include "platform/qt_text.h"
#include "views/gleanpost_list_delegate.h"
#include "views/sort_header_view.h"

namespace {

// Row texts are byte strings in the code page that Utf8ToAnsi yields, while the literals here are
// UTF-8. Stored and expected texts both pass through this call, so RowText can be compared byte
// for byte.
std::string Cp(const QString& text) { return Utf8ToAnsi(text.toStdString(), true); }

// Four rows whose keys differ in every column: Latin upper and lower case, a prefix, Chinese.
// Row i carries the item data of position i.
struct Sample {
  // 0 is a read item and 1 an unread one. The values repeat, so a sort on column 0 has ties to
  // settle.
  int image;
  const char* title;
  // Year first and zero-padded, so text order and time order are the same.
  const char* time;
  const char* author;
};
// The starting order matches none of the expected sorted orders, so a sort that moved nothing
// cannot pass. The count of four is repeated in FillSamples and, as last index 3, in
// RowsKeepTheirData; change them together.
const Sample kSamples[] = {
    {1, "中文标题", "2024/01/03 08:00", "b"},
    {0, "apple", "2024/01/01 08:00", "B"},
    {1, "Zebra", "2024/01/02 08:00", "中"},
    {0, "app", "2023/12/31 23:59", "a"},
};

void FillSamples(CGleanpostView& view) {
  std::vector<ListRow> rows;
  for (int i = 0; i < 4; ++i) {
    ListRow row;
    row.image = kSamples[i].image;
    row.data = CGleanpostView::CurrentDocumentRowData(i);
    // These are columns 1 to 3. Column 0 is the image, so texts[0] is read back as RowText(row,
    // 1).
    row.texts = {Cp(QString::fromUtf8(kSamples[i].title)), Cp(QString::fromUtf8(kSamples[i].time)),
                 Cp(QString::fromUtf8(kSamples[i].author))};
    rows.push_back(row);
  }
  view.SetRows(std::move(rows));
}

// The keys of `column` from the top row down ("0"/"1" for the image column).
QStringList Keys(const CGleanpostView& view, int column) {
  QStringList keys;
  for (int row = 0; row < view.RowCount(); ++row)
    keys << (column == 0 ? QString::number(view.RowImage(row))
                         : ToQString(view.RowText(row, column)));
  return keys;
}

// Every row still carries the item data it was made with.
bool RowsKeepTheirData(const CGleanpostView& view) {
  for (int row = 0; row < view.RowCount(); ++row) {
    const uint32_t data = view.RowData(row);
    // The high half must be 0xFFFF and the low half is the position in kSamples: 0xFFFF0002 leads
    // to entry 2, "Zebra". The bound is checked here because the next line uses the low half as an
    // index.
    if ((data >> 16) != 0xFFFF || (data & 0xFFFF) > 3) return false;
    if (view.RowText(row, 1) != Cp(QString::fromUtf8(kSamples[data & 0xFFFF].title))) return false;
  }
  return true;
}

// Clicks the middle of the section, away from the borders where a header starts a resize instead
// of a click. With the default widths, column 1 starts at 25 and is 450 wide, so the click lands
// at x = 25 + 225 = 250. The event goes to the viewport, which is where a header receives its
// mouse input.
void ClickHeader(CGleanpostView& view, int column) {
  QHeaderView* header = view.header();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Sum of the three channel differences, from 0 (equal) to 765 (black against white); alpha is
// ignored.
int Distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

// The colour of the pixels that differ most from the background inside `rect`: the text's.
QColor InkIn(const QImage& image, const QRect& rect, QColor background) {
  // If nothing is drawn in the area, the background itself comes back. It is far from each text
  // colour expected in rowColours, so missing text fails there.
  QColor ink = background;
  int best = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      const int distance = Distance(pixel, background);
      if (distance > best) {
        best = distance;
        ink = pixel;
      }
    }
  return ink;
}

}  // namespace

// Qt Test runs the private slots one by one. A slot ending in _data only fills the table for the
// slot of the same name, which then runs once per table row and reads its values with QFETCH.
class GleanpostViewTest : public QObject {
  Q_OBJECT

 private slots:
  // Titles are shown without bidirectional controls; the rows keep the text as stored.
  void bidirectionalControlsAreNotShown() {
    CGleanpostView view;
    ListRow row;
    row.image = 1;
    // U+202E turns the text after it right to left, so this name would be displayed as
    // "liveexe.jpg". U+2066 in the author is an isolate control and must vanish in the same way.
    row.texts = {Cp(QStringLiteral("live\u202Egpj.exe")), "2024/01/01 08:00",
                 Cp(QStringLiteral("作\u2066者"))};
    view.SetRows({row});
    QCOMPARE(view.model()->index(0, 1).data().toString(), QStringLiteral("livegpj.exe"));
    QCOMPARE(view.model()->index(0, 3).data().toString(), QStringLiteral("作者"));
    QCOMPARE(view.RowText(0, 1), Cp(QStringLiteral("live\u202Egpj.exe")));
  }

  void columnsHaveTheirTitlesAndWidths() {
    CGleanpostView view;
    const QStringList titles = {QString(), QStringLiteral("标题"), QStringLiteral("发布时间"),
                                QStringLiteral("作者")};
    const int widths[] = {25, 450, 100, 200};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(view.ColumnHeader(i), titles[i]);
      QCOMPARE(view.ColumnWidth(i), widths[i]);
    }
    view.SetColumnHeader(3, QStringLiteral("频道"));
    QCOMPARE(view.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("频道"));
    // Each width differs from its default, so each of the four columns has a change to report. The
    // check below accepts further notices but not fewer than four.
    const int saved[] = {30, 300, 120, 90};
    QSignalSpy resized(&view, &CGleanpostView::columnWidthChanged);
    view.SetColumnWidths(saved);
    QCOMPARE(view.ColumnWidth(1), 300);
    QVERIFY(resized.count() >= 4);
    QCOMPARE(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
  }

  // SortItems(3, column, ascending) on the sample rows: the sort column's keys from the top,
  // the arrow, and the rows' item data travelling with them.
  void sortOrder_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("ascending");
    // The column whose keys are compared. It equals the sort column except for -1 and 7, which
    // have no keys of their own, so the titles show that the rows stayed put.
    QTest::addColumn<int>("keyColumn");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("arrow");
    QTest::newRow("read before unread, ascending")
        << 0 << 1 << 0 << QStringList{"0", "0", "1", "1"} << 0;
    QTest::newRow("unread before read, descending")
        << 0 << 0 << 0 << QStringList{"1", "1", "0", "0"} << 0;
    // This is the order of the code page's bytes taken as unsigned: "Z" is 0x5A, "a" is 0x61 and 中
    // starts with 0xD6. Signed bytes would put the Chinese title first, and a comparison that
    // ignored case would put "Zebra" after "apple".
    QTest::newRow("upper, lower, prefix first, Chinese last")
        << 1 << 1 << 1 << QStringList{"Zebra", "app", "apple", "中文标题"} << 1;
    QTest::newRow("titles descending")
        << 1 << 0 << 1 << QStringList{"中文标题", "apple", "app", "Zebra"} << 1;
    QTest::newRow("newest first") << 2 << 0 << 2
                                  << QStringList{"2024/01/03 08:00", "2024/01/02 08:00",
                                                 "2024/01/01 08:00", "2023/12/31 23:59"}
                                  << 2;
    QTest::newRow("authors ascending") << 3 << 1 << 3 << QStringList{"B", "a", "b", "中"} << 3;
    QTest::newRow("column -1 leaves the rows")
        << -1 << 1 << 1 << QStringList{"中文标题", "apple", "Zebra", "app"} << -1;
    // The state still reports 7 as it was given; only the rows and the arrow ignore a column that
    // does not exist.
    QTest::newRow("column 7 leaves the rows")
        << 7 << 0 << 1 << QStringList{"中文标题", "apple", "Zebra", "app"} << -1;
  }
  void sortOrder() {
    QFETCH(int, column);
    QFETCH(int, ascending);
    QFETCH(int, keyColumn);
    QFETCH(QStringList, keys);
    QFETCH(int, arrow);
    CGleanpostView view;
    FillSamples(view);
    view.SortItems(3, column, ascending);
    QCOMPARE(Keys(view, keyColumn), keys);
    QVERIFY(RowsKeepTheirData(view));
    QCOMPARE(view.SortHeader()->ArrowColumn(), arrow);
    if (arrow >= 0) QCOMPARE(view.SortHeader()->ArrowAscending(), ascending != 0);
    int stateColumn = 0;
    int stateAscending = 0;
    view.GetSortState(stateColumn, stateAscending);
    QCOMPARE(stateColumn, column);
    QCOMPARE(stateAscending, ascending);
  }

  // Each mode changes only its part of the state.
  void sortItemsModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("ascending");
    QTest::addColumn<int>("expectedColumn");
    QTest::addColumn<int>("expectedAscending");
    // The start state is column 1, descending, and the call asks for column 3, ascending, so each
    // part taken over is visible. The modes act like two bits: 1 for the column, 2 for the
    // direction, 3 for both.
    QTest::newRow("0 keeps both") << 0 << 3 << 1 << 1 << 0;
    QTest::newRow("1 takes the column") << 1 << 3 << 1 << 3 << 0;
    QTest::newRow("2 takes the direction") << 2 << 3 << 1 << 1 << 1;
    QTest::newRow("3 takes both") << 3 << 3 << 1 << 3 << 1;
  }
  void sortItemsModes() {
    QFETCH(int, mode);
    QFETCH(int, column);
    QFETCH(int, ascending);
    QFETCH(int, expectedColumn);
    QFETCH(int, expectedAscending);
    CGleanpostView view;
    FillSamples(view);
    view.SetSortState(1, 0);
    // Attached after SetSortState, so that only notices from SortItems are counted.
    QSignalSpy changed(&view, &CGleanpostView::sortStateChanged);
    view.SortItems(mode, column, ascending);
    int stateColumn = 0;
    int stateAscending = 0;
    view.GetSortState(stateColumn, stateAscending);
    QCOMPARE(stateColumn, expectedColumn);
    QCOMPARE(stateAscending, expectedAscending);
    // Mode 3 changes both parts but still sends a single notice.
    QCOMPARE(changed.count(), mode == 0 ? 0 : 1);
    QCOMPARE(view.SortHeader()->ArrowColumn(), expectedColumn);
  }

  // A click on the sort column flips the direction; on another column it keeps the direction.
  void headerClicks_data() {
    QTest::addColumn<int>("startColumn");
    QTest::addColumn<int>("startAscending");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("ascending");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("new column keeps descending")
        << 2 << 0 << QList<int>{1} << 1 << 0 << QStringList{"中文标题", "apple", "app", "Zebra"};
    // From column 2 descending, the first click moves to column 1 and stays descending; the second
    // finds column 1 already sorted and flips it to ascending.
    QTest::newRow("same column again flips")
        << 2 << 0 << QList<int>{1, 1} << 1 << 1 << QStringList{"Zebra", "app", "apple", "中文标题"};
    QTest::newRow("sort column flips")
        << 1 << 1 << QList<int>{1} << 1 << 0 << QStringList{"中文标题", "apple", "app", "Zebra"};
    // Also shows that ties keep their earlier order: the read rows stay "apple", "app" and the
    // unread ones 中文标题, "Zebra", as in kSamples.
    QTest::newRow("unsorted list takes the column")
        << -1 << 1 << QList<int>{0} << 0 << 1 << QStringList{"apple", "app", "中文标题", "Zebra"};
  }
  void headerClicks() {
    QFETCH(int, startColumn);
    QFETCH(int, startAscending);
    QFETCH(QList<int>, clicks);
    QFETCH(int, column);
    QFETCH(int, ascending);
    QFETCH(QStringList, titles);
    CGleanpostView view;
    // The default columns take 25 + 450 + 100 + 200 = 775 pixels, so at 900 each section's middle
    // is in view and can be clicked.
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    FillSamples(view);
    view.SortItems(3, startColumn, startAscending);
    for (int clicked : clicks)
      ClickHeader(view, clicked);
    int stateColumn = 0;
    int stateAscending = 0;
    view.GetSortState(stateColumn, stateAscending);
    QCOMPARE(stateColumn, column);
    QCOMPARE(stateAscending, ascending);
    QCOMPARE(Keys(view, 1), titles);
    QCOMPARE(view.SortHeader()->ArrowColumn(), column);
    QCOMPARE(view.SortHeader()->ArrowAscending(), ascending != 0);
  }

  // The 9 x 6 triangle right of the title: narrow end up when ascending, down when descending,
  // nothing when the arrow is off.
  void sortArrowIsDrawnBesideTheTitle_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("ascending");
    QTest::newRow("ascending") << 2 << 1;
    QTest::newRow("descending") << 2 << 0;
    QTest::newRow("none") << -1 << 1;
  }
  void sortArrowIsDrawnBesideTheTitle() {
    QFETCH(int, column);
    QFETCH(int, ascending);
    CGleanpostView view;
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    FillSamples(view);
    view.SortItems(3, column, ascending);
    SortHeaderView* header = view.SortHeader();
    const QImage image = header->grab().toImage();
    // Asked for even when no arrow is shown, so the "none" case can check that this very spot
    // stays empty. The rectangle is used directly as image coordinates, which needs one image
    // pixel per widget pixel.
    const QRect arrow = header->ArrowRect(2);
    QVERIFY(arrow.isValid());
    const QColor background = image.pixelColor(arrow.right() + 20, arrow.center().y());
    // Counts the pixels of one line that clearly stand out from the header; faint edge smoothing
    // stays under the limit of 150.
    const auto inkInRow = [&](int y) {
      int count = 0;
      for (int x = arrow.left(); x <= arrow.right(); ++x)
        if (Distance(image.pixelColor(x, y), background) > 150) ++count;
      return count;
    };
    const int top = inkInRow(arrow.top());
    const int bottom = inkInRow(arrow.bottom());
    if (column < 0) {
      QCOMPARE(top + bottom, 0);
      return;
    }
    // The tip is one pixel wide and the base spans all nine. Ascending gives top 1 and bottom 9,
    // descending the reverse.
    QCOMPARE(ascending ? top : bottom, 1);
    QCOMPARE(ascending ? bottom : top, 9);
  }

  // Unread dark blue, read grey, on white odd and light-grey even rows; the selected row blue
  // with white text while the list has the focus, grey with black text otherwise; a row without
  // an item image keeps the style's colours.
  void rowColours_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text");
    QTest::newRow("unread, even row")
        << 0 << false << true << QColor(236, 236, 236) << QColor(0, 0, 123);
    QTest::newRow("read, odd row")
        << 1 << false << true << QColor(Qt::white) << QColor(121, 120, 122);
    QTest::newRow("read, even row")
        << 2 << false << false << QColor(236, 236, 236) << QColor(121, 120, 122);
    QTest::newRow("unread, odd row")
        << 3 << false << false << QColor(Qt::white) << QColor(0, 0, 123);
    QTest::newRow("selected with focus")
        << 1 << true << true << QColor(49, 107, 198) << QColor(Qt::white);
    QTest::newRow("selected without focus")
        << 2 << true << false << QColor(205, 202, 198) << QColor(Qt::black);
  }
  void rowColours() {
    QFETCH(int, row);
    QFETCH(bool, selected);
    QFETCH(bool, focus);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The layout makes both widgets children of the window, which deletes them when it goes out of
    // scope.
    auto* view = new CGleanpostView;
    // Gives the focus another place to go, since a selected row's colours depend on whether the
    // list holds it.
    auto* other = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(other);
    window.resize(900, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A widget has the focus only while its window is the active one; otherwise the wait for
    // hasFocus below would time out.
    QApplication::setActiveWindow(&window);
    std::vector<ListRow> rows;
    for (int i = 0; i < 5; ++i) {
      ListRow value;
      // Rows 0 and 3 are unread, 1 and 2 read, so each state is available on an even and an odd
      // row. Row 4 has no image and serves as the placeholder.
      value.image = i == 4 ? -1 : (i == 1 || i == 2) ? 0 : 1;
      value.data = CGleanpostView::CurrentDocumentRowData(i);
      value.texts = {"IIIIHHHHIIII", "HHHH", ""};
      rows.push_back(value);
    }
    view->SetRows(std::move(rows));
    if (selected) view->SelectRow(row);
    (focus ? static_cast<QWidget*>(view) : other)->setFocus();
    QTRY_COMPARE(view->hasFocus(), focus);
    const QImage image = view->viewport()->grab().toImage();
    const QRect title = view->visualRect(view->model()->index(row, 1));
    const QRect author = view->visualRect(view->model()->index(row, 3));
    const QColor empty = image.pixelColor(author.center());  // no text in that cell
    QCOMPARE(empty, background);
    // The cell's edge is left out, so that a frame drawn there is not taken for text.
    const QColor ink = InkIn(image, title.adjusted(2, 1, -2, -1), background);
    // 60 leaves room for smoothed glyphs yet keeps the colours apart: unread (0, 0, 123) and read
    // (121, 120, 122) differ by 121 + 120 + 1 = 242.
    QVERIFY2(Distance(ink, text) < 60, qPrintable(ink.name() + " for " + text.name()));

    // The placeholder row of a search that found nothing has no item colours.
    const QRect plain = view->visualRect(view->model()->index(4, 3));
    // Row 4 is an even row, so the plain base colour here also shows that it takes no grey stripe.
    QCOMPARE(image.pixelColor(plain.center()), view->palette().color(QPalette::Base));
  }

  // A row becoming selected is announced once; the quiet ways are not announced.
  void selectionNotices() {
    CGleanpostView view;
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    FillSamples(view);
    QSignalSpy selected(&view, &CGleanpostView::rowSelected);
    QSignalSpy doubleClicked(&view, &CGleanpostView::rowDoubleClicked);
    view.SelectRow(2);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(view.SelectedRows(), std::vector<int>{2});
    view.DeselectAll();
    QVERIFY(view.SelectedRows().empty());
    QCOMPARE(view.FirstSelectedRow(), -1);
    view.SelectRow(1, false);
    // Still 1: neither DeselectAll nor the quiet SelectRow added a notice.
    QCOMPARE(selected.count(), 1);

    const QRect second = view.visualRect(view.model()->index(3, 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
    QCOMPARE(selected.count(), 2);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(view.SelectedRows(), (std::vector<int>{1, 3}));
    QCOMPARE(view.SelectedRowData(), (std::vector<uint32_t>{view.RowData(1), view.RowData(3)}));
    QCOMPARE(view.FirstSelectedRow(), 1);

    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QCOMPARE(doubleClicked.count(), 1);
  }

  // With no row selected, Down or Up selects the top row, also when the focus frame already
  // stands on it (as it does once the list gains the focus); the next Down goes on from there.
  void downOrUpWithNothingSelectedTakesTheTopRow_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("frameOnTopRow");
    QTest::newRow("down, no current row") << int(Qt::Key_Down) << false;
    // Ordinary list navigation would step from the current row 0 to row 1 and skip the top row, so
    // the view has to treat an empty selection specially.
    QTest::newRow("down, frame on the top row") << int(Qt::Key_Down) << true;
    QTest::newRow("up, frame on the top row") << int(Qt::Key_Up) << true;
  }
  void downOrUpWithNothingSelectedTakesTheTopRow() {
    QFETCH(int, key);
    QFETCH(bool, frameOnTopRow);
    CGleanpostView view;
    view.resize(900, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    FillSamples(view);
    if (frameOnTopRow)
      view.selectionModel()->setCurrentIndex(view.model()->index(0, 0),
                                             QItemSelectionModel::NoUpdate);
    QVERIFY(view.SelectedRows().empty());
    QSignalSpy selected(&view, &CGleanpostView::rowSelected);
    QTest::keyClick(&view, static_cast<Qt::Key>(key));
    QCOMPARE(view.SelectedRows(), std::vector<int>{0});
    QCOMPARE(selected.count(), 1);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(view.SelectedRows(), std::vector<int>{1});
    QCOMPARE(selected.count(), 2);
  }

  // A plain click on a row that is part of a selection of several makes it the only selected
  // row and announces it (the frame shows and marks it), whether or not it held the focus; a
  // click on the one selected row announces nothing more.
  void aClickInsideASelectionOfSeveralAnnouncesTheRow() {
    // Row 1 is where the selection starts and row 3 is where the Shift click ends it, leaving the
    // focus there; the two runs cover a row without and with the focus.
    for (const int clicked : {1, 3}) {
      CGleanpostView view;
      view.resize(900, 300);
      view.show();
      QVERIFY(QTest::qWaitForWindowExposed(&view));
      FillSamples(view);
      // Besides selecting quietly, this has to set the starting point from which the Shift click
      // extends, or rows 1 to 3 would not be selected.
      view.SelectRow(1, false);
      const QPoint last = view.visualRect(view.model()->index(3, 1)).center();
      QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, last);
      QCOMPARE(view.SelectedRows(), (std::vector<int>{1, 2, 3}));
      QSignalSpy selected(&view, &CGleanpostView::rowSelected);
      const QPoint at = view.visualRect(view.model()->index(clicked, 1)).center();
      QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
      QCOMPARE(view.SelectedRows(), std::vector<int>{clicked});
      // The row was selected already, so the selection model has only deselected rows to report;
      // the notice must come from the click itself.
      QCOMPARE(selected.count(), 1);
      QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
      QCOMPARE(selected.count(), 1);
    }
  }

  // A sort keeps each row's selection with the row.
  void selectionFollowsTheRowsWhenSorted() {
    CGleanpostView view;
    FillSamples(view);
    view.SelectRow(0, false);  // 中文标题
    view.SortItems(3, 1, 1);
    // 中文标题 moves from the top to the last place in ascending order, and both the selection and the
    // row's data number move with it.
    QCOMPARE(view.SelectedRows(), std::vector<int>{3});
    QCOMPARE(view.RowData(3), CGleanpostView::CurrentDocumentRowData(0));
  }
};

// Creates the application object that widgets need and runs the slots. The .moc include has to
// follow because a Q_OBJECT class defined in a source file gets its meta-object code from there.
QTEST_MAIN(GleanpostViewTest)
#include "gleanpost_view_test.moc"
