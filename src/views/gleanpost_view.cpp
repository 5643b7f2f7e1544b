/*
 * Shows the rows in a tree view set up as a flat table and turns clicks and keys into signals for
 * its owner. The model holds the rows, the delegate chooses their colours, and the sort column and
 * direction live here; a header click or SortItems updates them and has the model reorder.
 * Selection changes arrive in OnSelectionChanged, which raises rowSelected() unless the quiet flag
 * is set. It also counts these notices, so that a mouse release can tell whether its own press
 * already raised one.
 */
#include "views/gleanpost_view.h"

#include <algorithm>

#include <QApplication>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProxyStyle>

#include "chrome/svg_icons.h"
#include "views/gleanpost_list_delegate.h"
#include "views/sort_header_view.h"

namespace {

constexpr int kImageSize = 16;

// The row colours are the whole look of a row: the style paints no selection band and no
// focus frame (some styles tint the whole row with it) of its own.
class RowColoursStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ItemView_ShowDecorationSelected) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_FrameFocusRect) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

// The wait cursor for the life of the guard.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  // Override cursors form a stack, so each set needs exactly one restore; a copied guard would
  // restore twice.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// RowText returns a reference, so its out-of-range answer must be a string that outlives the call.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

CGleanpostView::CGleanpostView(QWidget* parent)
    : QTreeView(parent),
      m_model(new GleanpostListModel(this)),
      m_delegate(new GleanpostListDelegate(*this)),
      m_header(new SortHeaderView(this)) {
  const QSize size(kImageSize, kImageSize);
  m_model->SetImages(LoadSvgIcon(QStringLiteral(":/icons/list_read.svg")).pixmap(size),
                     LoadSvgIcon(QStringLiteral(":/icons/list_unread.svg")).pixmap(size));
  const QString titles[kColumnCount] = {QString(), QStringLiteral("标题"),
                                        QStringLiteral("发布时间"), QStringLiteral("作者")};
  for (int i = 0; i < kColumnCount; ++i)
    m_model->SetHeaderText(i, titles[i]);
  setHeader(m_header);
  // This creates the selection model and gives the header its four sections, so the widths and the
  // selectionChanged connection below have to come after it. A later setModel() would bring a new
  // selection model without that connection.
  setModel(m_model);
  m_header->setSectionsClickable(true);  // the tree view turns it off with its own sorting
  setItemDelegate(m_delegate);
  // setStyle() does not take ownership; the parent set on the next line is what deletes the style
  // with the view.
  auto* style = new RowColoursStyle();
  style->setParent(this);  // the widget keeps a guarded pointer to its style
  setStyle(style);

  // No branch marks, no expanding and no indentation: the tree view then looks like a plain list.
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setIndentation(0);
  // Lets the view measure one row and use that height for the rest, which matters for long lists.
  // It requires that the rows really are equally high.
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(size);
  setFrameShape(QFrame::StyledPanel);

  const int widths[kColumnCount] = {25, 450, 100, 200};
  // Set before sectionResized is connected, so the starting widths are not reported as changes
  // through columnWidthChanged().
  SetColumnWidths(widths);
  connect(m_header, &QHeaderView::sectionClicked, this, &CGleanpostView::OnColumnClick);
  connect(m_header, &QHeaderView::sectionResized, this,
          [this](int column, int, int width) { emit columnWidthChanged(column, width); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) {
            OnSelectionChanged(selected);
          });
}

CGleanpostView::~CGleanpostView() = default;

void CGleanpostView::Clear() { m_model->Clear(); }

void CGleanpostView::SetRows(std::vector<ListRow> rows) { m_model->SetRows(std::move(rows)); }

int CGleanpostView::AddRow(const ListRow& row, int at) { return m_model->InsertRow(at, row); }

void CGleanpostView::RemoveRow(int row) { m_model->RemoveRow(row); }

int CGleanpostView::RowCount() const { return m_model->rowCount(); }

int CGleanpostView::RowImage(int row) const {
  // A row out of range gives the same -1 as a row that has no image.
  if (row < 0 || row >= RowCount()) return -1;
  return m_model->Row(row).image;
}

void CGleanpostView::SetRowImage(int row, int image) { m_model->SetImage(row, image); }

uint32_t CGleanpostView::RowData(int row) const {
  if (row < 0 || row >= RowCount()) return 0;
  return m_model->Row(row).data;
}

const std::string& CGleanpostView::RowText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 1 || column >= kColumnCount) return EmptyText();
  return m_model->Row(row).texts[static_cast<size_t>(column - 1)];
}

std::vector<int> CGleanpostView::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows())
    rows.push_back(index.row());
  // selectedRows() promises no order from top to bottom, while FirstSelectedRow takes the front of
  // this list as the topmost row.
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<uint32_t> CGleanpostView::SelectedRowData() const {
  std::vector<uint32_t> data;
  for (int row : SelectedRows())
    data.push_back(RowData(row));
  return data;
}

int CGleanpostView::FirstSelectedRow() const {
  const std::vector<int> rows = SelectedRows();
  return rows.empty() ? -1 : rows.front();
}

void CGleanpostView::DeselectAll() {
  m_bQuietSelection = true;
  // Besides the selection this drops the current index, so the keyboard has no row to start from
  // afterwards.
  selectionModel()->clear();
  m_bQuietSelection = false;
}

void CGleanpostView::SelectRow(int row, bool notify) {
  if (row < 0 || row >= RowCount()) return;
  const QModelIndex index = m_model->index(row, 0);
  // The flag has to cover just this call, because selectionChanged is delivered before
  // setCurrentIndex returns. If the row is already the only one selected, the selection does not
  // change and no notice comes.
  m_bQuietSelection = !notify;
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_bQuietSelection = false;
  scrollTo(index);
}

void CGleanpostView::SetColumnHeader(int column, const QString& text) {
  m_model->SetHeaderText(column, text);
}

QString CGleanpostView::ColumnHeader(int column) const { return m_model->HeaderText(column); }

// Once the view is built, each section whose width really changes is reported through
// columnWidthChanged(), just as when the user drags it.
void CGleanpostView::SetColumnWidths(const int widths[kColumnCount]) {
  for (int i = 0; i < kColumnCount; ++i)
    m_header->resizeSection(i, widths[i]);
}

int CGleanpostView::ColumnWidth(int column) const { return m_header->sectionSize(column); }

// Arguments that the mode does not take are ignored. From column 2 ascending, SortItems(2, 0, 0)
// keeps column 2, turns the direction to descending, raises sortStateChanged() and sorts with sign
// -1.
void CGleanpostView::SortItems(int mode, int column, int ascending) {
  WaitCursor wait;
  const int oldColumn = m_nSortColumn;
  const int oldAscending = m_bSortAscending;
  if (mode == 1 || mode == 3) m_nSortColumn = column;
  if (mode == 2 || mode == 3) m_bSortAscending = ascending;
  // Raised before the rows move, so a slot sees the new state but still the old row order.
  if (oldColumn != m_nSortColumn || oldAscending != m_bSortAscending) emit sortStateChanged();
  // An unsortable column is still stored and announced above; only the arrow and the rows are left
  // alone.
  if (m_nSortColumn < 0 || m_nSortColumn >= kColumnCount) return;
  SetSortArrow(m_nSortColumn);
  m_model->Sort(m_nSortColumn, m_bSortAscending != 0 ? 1 : -1);
}

void CGleanpostView::GetSortState(int& column, int& ascending) const {
  column = m_nSortColumn;
  ascending = m_bSortAscending;
}

// The header arrow is not touched either; a later SortItems with mode 0 applies both the arrow and
// the order. An unchanged state raises no signal.
void CGleanpostView::SetSortState(int column, int ascending) {
  if (column == m_nSortColumn && ascending == m_bSortAscending) return;
  m_nSortColumn = column;
  m_bSortAscending = ascending;
  emit sortStateChanged();
}

void CGleanpostView::SetSortArrow(int column) { m_header->SetArrow(column, m_bSortAscending != 0); }

void CGleanpostView::OnColumnClick(int column) {
  if (column == m_nSortColumn) {
    // A click on the current sort column flips the direction, and another column keeps it. From
    // column 1 ascending, clicking 1 gives 1 descending, and clicking 3 next gives 3 descending.
    m_bSortAscending = m_bSortAscending != 0 ? 0 : 1;
  } else {
    m_nSortColumn = column;
  }
  // Needed here because SortItems with mode 0 finds the state already changed and stays silent.
  emit sortStateChanged();
  SortItems(0, 0, 1);
}

void CGleanpostView::OnSelectionChanged(const QItemSelection& selected) {
  // selected holds only the newly selected rows, so a change that merely deselects raises no
  // notice.
  if (m_bQuietSelection || selected.isEmpty()) return;
  ++m_nRowNotices;
  emit rowSelected();
}

void CGleanpostView::keyPressEvent(QKeyEvent* event) {
  // Plain Space is used up here and never reaches the tree view's own key handling; with a
  // modifier held it goes on to the base class.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    emit nextUnreadRequested();
    event->accept();
    return;
  }
  // With no row selected, Down or Up takes the top row: the list gives its first row the
  // focus frame unselected when it gains the focus, and Down would step past it.
  const bool upOrDown = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
  if (upOrDown && event->modifiers() == Qt::NoModifier && RowCount() > 0 &&
      SelectedRows().empty()) {
    SelectRow(0);
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void CGleanpostView::mousePressEvent(QMouseEvent* event) {
  // Taken before the base class handles the press, since that may select a row and raise the
  // count. Other buttons store -1, which makes the release skip its check.
  m_nRowNoticesAtPress = event->button() == Qt::LeftButton ? m_nRowNotices : -1;
  QTreeView::mousePressEvent(event);
}

void CGleanpostView::mouseReleaseEvent(QMouseEvent* event) {
  // Counted before the base class runs, because the release is where a selection of several is
  // narrowed to the clicked row.
  const int wasSelected = static_cast<int>(SelectedRows().size());
  QTreeView::mouseReleaseEvent(event);
  const int atPress = m_nRowNoticesAtPress;
  m_nRowNoticesAtPress = -1;
  // A plain click on a row of a selection of several narrows the selection to that row
  // without selecting anything new, so no selection notice came: that row is still the one
  // the user chose.
  if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier) return;
  // With three rows selected and the count at 7, a press on one of them leaves it at 7 and the
  // release raises the notice. Had the press selected a new row, the count would be 8 and the
  // notice already out.
  if (atPress < 0 || atPress != m_nRowNotices || wasSelected < 2) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  // A release over the empty part of the list has no valid index, and one on a row that is not
  // selected chose nothing.
  if (!index.isValid() || !selectionModel()->isSelected(index)) return;
  ++m_nRowNotices;
  emit rowSelected();
}

void CGleanpostView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base class goes first, so its own handling of the click is finished before a slot acts on
  // the selection.
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit rowDoubleClicked();
}

void CGleanpostView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  viewport()->update();  // the selection colours depend on the focus
}

void CGleanpostView::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  // The delegate asks hasFocus() while painting, so selected rows must be drawn again to take the
  // colours for a list without focus.
  viewport()->update();
}
