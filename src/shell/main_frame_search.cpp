// The frame's side of the search: the form in the left column's lower pane, the command that
// shows and hides it, and the run of a search from the form's values to the rows shown.

#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <QTreeWidgetItem>

#include "chrome/bi_splitter_wnd.h"
#include "chrome/message_box.h"
#include "platform/command_ids.h"
#include "platform/qt_text.h"
#include "search/search_engine.h"
#include "search/search_texts.h"
#include "search/search_view.h"
#include "shell/main_frame.h"
#include "store/item_time.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

namespace {

constexpr int kSearchPaneHeight = 235;  // from the bar to the end of the left column

// The wait cursor for the life of the guard.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

QWidget* CMainFrame::CreateSearchView() {
  auto* view = new CSearchView(m_messages);
  view->setObjectName(QStringLiteral("search"));
  view->SetSelectionTest([this] { return SelectedNode() != nullptr; });
  connect(view, &CSearchView::searchRequested, this, &CMainFrame::RunSearch);
  // The pane's own close button hides it too: the check mark follows.
  connect(m_pLeftSplitter, &CBiSplitterWnd::paneVisibilityChanged, this,
          [this] { UpdateCommandUI(); });
  return view;
}

CSearchView* CMainFrame::GetSearchView() const { return qobject_cast<CSearchView*>(m_pSearchView); }

void CMainFrame::ToggleSearchPane() {
  if (m_pLeftSplitter->IsPaneVisible(1)) {
    m_pLeftSplitter->HidePane(1);
  } else {
    if (m_wndSplitter->IsPaneCollapsed(0)) m_wndSplitter->ToggleCollapse(0);
    m_pLeftSplitter->SetPositionFromEnd(kSearchPaneHeight);
    m_pLeftSplitter->ShowPane(1);
    // F3 is pressed to type a keyword: without the focus there, the typing would go to the tree
    // and jump its selection to a channel of that name.
    if (CSearchView* form = GetSearchView()) {
      form->KeywordBox()->setFocus();
      form->KeywordBox()->selectAll();
    }
  }
  UpdateCommandUI();
}

std::vector<int> CMainFrame::SearchScopeChannels() const {
  std::vector<int> channels;
  QTreeWidgetItem* node = SelectedNode();
  if (!node) return channels;
  if (CTreeViewEx::ItemValue(node) >= 0) {
    channels.push_back(CTreeViewEx::ItemValue(node));
    return channels;
  }
  for (int i = 0; i < node->childCount(); ++i) {
    const int index = CTreeViewEx::ItemValue(node->child(i));
    if (index >= 0) channels.push_back(index);
  }
  return channels;
}

void CMainFrame::RunSearch() {
  const CSearchView* form = GetSearchView();
  if (!form) return;
  SearchResult result;
  {
    WaitCursor wait;
    result = ::RunSearch(m_pTreeView->m_entries, form->GetSearchValues(), SearchScopeChannels());
  }
  ShowSearchResults(result.rows, result.strWarning);
}

void CMainFrame::ShowSearchResults(const std::vector<SearchRow>& rows, const std::string& warning) {
  m_pListView->Clear();
  std::vector<ListRow> listRows;
  listRows.reserve(rows.size());
  for (const SearchRow& row : rows) {
    ListRow listRow;
    listRow.image = row.item.m_bRead ? 0 : 1;
    listRow.data = row.ItemData();
    listRow.texts = {row.item.m_strTitle, row.strTime, row.strChannel};
    listRow.timeKey = ItemTime(row.item);
    listRows.push_back(std::move(listRow));
  }
  m_pListView->SetRows(std::move(listRows));
  if (!warning.empty()) m_messages.Warn(this, ToQString(warning));
  // With no node selected, choosing the channel shown before is a change that lists it again.
  m_pTreeView->setCurrentItem(nullptr);
  m_pTreeView->clearSelection();
  m_pListView->SortItems(0, 0, 1);
  SetStatusText(ToQString(search_texts::FoundStatus(static_cast<int>(rows.size()))));
  statusBar()->repaint();
  if (rows.empty()) {
    ListRow none;
    none.image = -1;
    none.texts[0] = search_texts::NoResults();
    m_pListView->AddRow(none);
    return;  // the flag stays as it was
  }
  if (m_pListView->ColumnHeader(3) != QStringLiteral("频道"))
    m_pListView->SetColumnHeader(3, QStringLiteral("频道"));
  m_bSearchResults = 1;
  UpdateCommandUI();
}
