// The reading path: a channel selected in the tree is loaded and listed, a row selected in the
// list is shown in the item pane and marked read, a double click opens the link in the
// separate browser window, and 上一条 / 下一条 step through the list. Also the sort commands.

#include <QAction>
#include <QApplication>
#include <QTreeWidgetItem>
#include <QUrl>

#include "chrome/message_box.h"
#include "platform/atomic_file.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "platform/text.h"
#include "shell/item_page.h"
#include "shell/main_frame.h"
#include "store/data_file_name.h"
#include "store/item_identity.h"
#include "store/item_time.h"
#include "store/read_flag_save.h"
#include "views/browser_view.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

namespace {

constexpr uint32_t kCurrentDocumentChannel = 0xFFFF;

// The wait cursor for the life of the guard.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// A channel whose header names this publisher keeps its items in document order.
const std::string& UnsortedPublisher() {
  static const std::string name = Utf8ToAnsi("墨沃图书", true);
  return name;
}

// Only web addresses are opened: a feed may put file:/// or javascript: into a link.
bool IsWebAddress(const std::string& address, QString& url) {
  url = ToQString(Trim(address));
  const QString scheme = QUrl(url).scheme();
  return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
         scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// What the list shows of a document, to tell whether a save changed it.
std::vector<std::string> KeysAndTitlesOf(const CRssDoc& doc) {
  std::vector<std::string> shown;
  shown.reserve(doc.m_items.size() * 2);
  for (const RssItem& item : doc.m_items) {
    shown.push_back(ItemKey(item));
    shown.push_back(item.m_strTitle);
  }
  return shown;
}

}  // namespace

void CMainFrame::SetBrowsers(BrowserView* pane, BrowserView* window) {
  m_pPaneBrowser = pane;
  m_pWindowBrowser = window;
  m_bBrowserFrameOnDemand = false;
}

CGleanpostView* CMainFrame::CreateListView() {
  auto* view = new CGleanpostView;
  view->setObjectName(QStringLiteral("list"));
  view->SetColumnWidths(m_nColWidth);
  connect(view, &CGleanpostView::columnWidthChanged, this, [this](int column, int width) {
    if (column >= 0 && column < 4) m_nColWidth[column] = width;
  });
  connect(view, &CGleanpostView::rowSelected, this, &CMainFrame::ShowSelectedItem);
  connect(view, &CGleanpostView::rowDoubleClicked, this, &CMainFrame::OpenSelectedItemLink);
  connect(m_pTreeView, &CTreeViewEx::selectionChangedFrom, this, &CMainFrame::LoadSelectedChannel);
  return view;
}

void CMainFrame::ConnectReading() {
  const int columns[] = {cmd::kSortByState, cmd::kSortByTitle, cmd::kSortByTime,
                         cmd::kSortByAuthor};
  for (int column = 0; column < 4; ++column) {
    connect(Action(columns[column]), &QAction::triggered, this,
            [this, column] { m_pListView->SortItems(1, column, 1); });
  }
  connect(Action(cmd::kSortAsc), &QAction::triggered, this,
          [this] { m_pListView->SortItems(2, 0, 1); });
  connect(Action(cmd::kSortDesc), &QAction::triggered, this,
          [this] { m_pListView->SortItems(2, 0, 0); });
  connect(m_pListView, &CGleanpostView::sortStateChanged, this, &CMainFrame::UpdateSortCommandUI);
  UpdateSortCommandUI();
}

void CMainFrame::UpdateSortCommandUI() {
  if (!m_pListView || m_actions.empty()) return;
  int column = -1;
  int ascending = 1;
  m_pListView->GetSortState(column, ascending);
  const int columns[] = {cmd::kSortByState, cmd::kSortByTitle, cmd::kSortByTime,
                         cmd::kSortByAuthor};
  // Unchecking happens first, so an exclusive group never sees two marks.
  for (int i = 0; i < 4; ++i)
    if (i != column) Action(columns[i])->setChecked(false);
  if (column >= 0 && column < 4) Action(columns[column])->setChecked(true);
  Action(ascending != 0 ? cmd::kSortDesc : cmd::kSortAsc)->setChecked(false);
  Action(ascending != 0 ? cmd::kSortAsc : cmd::kSortDesc)->setChecked(true);
}

void CMainFrame::CopySortStateToSettings() {
  if (m_pListView) m_pListView->GetSortState(m_settings.m_nListColumn, m_settings.m_bListAsc);
}

void CMainFrame::LoadSelectedChannel(QTreeWidgetItem* previous) {
  if (!m_pListView || !m_pTreeView || m_bClosing) return;
  if (m_bSearchResults) {
    m_pListView->SetColumnHeader(3, QStringLiteral("作者"));
    m_bSearchResults = 0;
  }
  QTreeWidgetItem* node = SelectedNode();
  if (!node) return;
  const int value = CTreeViewEx::ItemValue(node);
  ChannelEntries& entries = m_pTreeView->m_entries;
  if (value < 0) {
    m_curDoc.Clear();
    m_pListView->Clear();
    return;
  }
  if (value >= static_cast<int>(entries.size())) return;
  WaitCursor wait;
  const int before = CTreeViewEx::ItemValue(previous);
  if (before >= 0 && before < static_cast<int>(entries.size()) &&
      entries[static_cast<size_t>(before)].bDeleted == 0)
    SaveReadFlags(m_curDoc);  // m_curDoc still holds that channel; the error is not shown

  const ChannelEntry& entry = entries[static_cast<size_t>(value)];
  m_curDoc.Clear();
  m_curDoc.m_strEncoding = entry.strEncoding;
  const auto status = [this, value] { ShowChannelStatus(value); };
  if (!FileExists(DataFilePath(entry.strLink))) {
    // Nothing stored yet (a channel just imported, or whose first fetch failed). Downloading
    // here would freeze the window for as long as the server takes, so the list stays empty
    // and an update of the channel fetches it; its end lists the items (1127).
    FillItemList(m_curDoc);
    status();
    OnUpdateChannel();
    return;
  }
  // A file that does not read whole lists what could be read; the saves never write over it.
  const std::string error = m_curDoc.Load(entry.strLink, std::string(), entry.nMaxNewsNum);
  FillItemList(m_curDoc);
  if (!error.empty()) {
    SetStatusText(ToQString(error));
    return;
  }
  m_pTreeView->UpdateChannelCounts(m_curDoc);
  status();
}

void CMainFrame::ShowChannelStatus(int index) {
  if (!m_pTreeView || index < 0 || index >= static_cast<int>(m_pTreeView->m_entries.size())) return;
  // The counts as they stand when the list is shown (recounted from the file just read).
  const ChannelEntry& entry = m_pTreeView->m_entries[static_cast<size_t>(index)];
  m_strChannelStatus = QStringLiteral("频道\"%1\"共有%2条新闻，其中%3条未读")
                           .arg(ToQString(entry.strName), QString::number(entry.nAllNewsNum),
                                QString::number(entry.nUnReadNewsNum));
  if (entry.nGone == kGoneByServer) {
    m_strChannelStatus +=
        QStringLiteral("。该频道已失效：服务器说它已永久删除，全部更新和自动更新不再更新它");
  } else if (entry.nGone == kGoneAfterFailures) {
    m_strChannelStatus +=
        QStringLiteral("。该频道已失效：连续30天无法更新，全部更新和自动更新不再更新它");
  } else if (entry.nGone == kGoneFromSyncServer) {
    m_strChannelStatus +=
        QStringLiteral("。该频道已失效：同步账户的服务器上已没有它，它的新闻仍然保留");
  }
  SetStatusText(m_strChannelStatus);
}

void CMainFrame::FillItemList(const CRssDoc& doc) {
  if (!m_pListView) return;
  const bool unreadOnly = UnreadOnly();
  std::vector<ListRow> rows;
  rows.reserve(doc.m_items.size());
  for (size_t i = 0; i < doc.m_items.size(); ++i) {
    const RssItem& item = doc.m_items[i];
    if (unreadOnly && item.m_bRead != 0) continue;
    ListRow row;
    row.image = item.m_bRead != 0 ? 0 : 1;
    row.data = CGleanpostView::CurrentDocumentRowData(static_cast<int>(i));
    row.texts = {item.m_strTitle, FormatItemTime(item.m_strPubDate), item.m_strAuthor};
    row.timeKey = ItemTime(item);
    rows.push_back(std::move(row));
  }
  m_pListView->SetRows(std::move(rows));
  if (doc.m_info.m_strWebMaster == UnsortedPublisher()) {
    m_pListView->SetSortArrow(-1);
  } else {
    m_pListView->SortItems(0, 0, 1);
  }
}

CRssDoc* CMainFrame::DocumentOfRow(uint32_t data, CRssDoc& temp) {
  const uint32_t channel = data >> 16;
  const int position = static_cast<int>(data & 0xFFFF);
  CRssDoc* doc = &m_curDoc;
  if (channel != kCurrentDocumentChannel) {
    if (!m_pTreeView || channel >= m_pTreeView->m_entries.size()) return nullptr;
    const ChannelEntry& entry = m_pTreeView->m_entries[channel];
    if (entry.bDeleted != 0) return nullptr;
    temp.m_strEncoding = entry.strEncoding;
    temp.Load(entry.strLink, std::string(), entry.nMaxNewsNum);
    doc = &temp;
  }
  return position < doc->GetItemCount() ? doc : nullptr;
}

bool CMainFrame::WriteItemPage(const std::string& page, std::string& path) {
  const std::string dir = GetPrivateTempDir();
  path = dir + kItemPageFileName;
  if (!dir.empty() && WriteFileAtomically(path, page)) return true;
  m_messages.Warn(this, QStringLiteral("访问 %1 时发生意外错误。")
                            .arg(QString::fromStdString(dir.empty() ? kItemPageFileName : path)));
  return false;
}

void CMainFrame::ShowSelectedItem() {
  if (!m_pListView || m_bClosing) return;
  const int row = m_pListView->FirstSelectedRow();
  if (row < 0) return;
  const int image = m_pListView->RowImage(row);
  if (image != 0 && image != 1) return;  // the row that says a search found nothing
  CRssDoc temp;
  const uint32_t data = m_pListView->RowData(row);
  CRssDoc* doc = DocumentOfRow(data, temp);
  if (!doc) return;
  const int position = static_cast<int>(data & 0xFFFF);
  if (image == 1) {
    doc->MarkRead(position);
    m_pListView->SetRowImage(row, 0);
  }
  const RssItem item = doc->GetItem(position);  // the save below may replace the items

  // The item's own page when the reading mode asks for it and the item has something to show
  // there, or when its link is no web page: an item never leaves the previous item shown.
  QString url;
  const bool hasText =
      !item.m_strDescription.empty() || !item.m_enclosures.empty() || !item.m_strThumbnail.empty();
  const bool webLink = IsWebAddress(item.m_strLink, url);
  if ((m_settings.m_nReadType != 1 && hasText) || !webLink) {
    std::string path;
    if (WriteItemPage(RenderItemPage(item, FormatItemTime(item.m_strPubDate), doc->m_strUrl),
                      path) &&
        m_pPaneBrowser)
      m_pPaneBrowser->NavigateUrl(QUrl::fromLocalFile(QString::fromStdString(path)).toString());
  } else if (m_pPaneBrowser) {
    m_pPaneBrowser->NavigateUrl(url);
  }

  // A worker may have merged new items into the file meanwhile; the save keeps them and hands
  // back what the file now holds, so the list follows it when it changed.
  if (doc == &m_curDoc) {
    const std::vector<std::string> shown = KeysAndTitlesOf(m_curDoc);
    SaveReadFlags(m_curDoc);
    if (KeysAndTitlesOf(m_curDoc) != shown) RefillKeeping(ItemKey(item));
  } else {
    SaveReadFlags(temp);
  }
  m_pTreeView->UpdateChannelCounts(*doc);
}

void CMainFrame::RefillKeeping(const std::string& key) {
  FillItemList(m_curDoc);
  if (key.empty()) return;
  for (int row = 0; row < m_pListView->RowCount(); ++row) {
    const int position = static_cast<int>(m_pListView->RowData(row) & 0xFFFF);
    if (position < m_curDoc.GetItemCount() && ItemKey(m_curDoc.GetItem(position)) == key) {
      m_pListView->SelectRow(row, false);
      return;
    }
  }
}

void CMainFrame::OpenSelectedItemLink() {
  if (!m_pListView) return;
  const int row = m_pListView->FirstSelectedRow();
  if (row < 0) return;
  const int image = m_pListView->RowImage(row);
  if (image != 0 && image != 1) return;
  CRssDoc temp;
  const uint32_t data = m_pListView->RowData(row);
  CRssDoc* doc = DocumentOfRow(data, temp);
  if (!doc) return;
  OpenInBrowserWindow(doc->GetItem(static_cast<int>(data & 0xFFFF)).m_strLink);
}

void CMainFrame::OpenInBrowserWindow(const std::string& address) {
  QString url;
  if (address.empty() || !IsWebAddress(address, url)) return;
  if (!m_pWindowBrowser && m_bBrowserFrameOnDemand && !m_bClosing) {
    CreateBrowserFrame(url);
    return;
  }
  if (!m_pWindowBrowser) return;
  m_pWindowBrowser->ActivateWindow();
  NavigateBrowserWindow(url);
}

void CMainFrame::SelectPrevItem(BrowserView* view) { SelectSiblingItem(view, false); }

void CMainFrame::SelectNextItem(BrowserView* view) { SelectSiblingItem(view, true); }

void CMainFrame::SelectSiblingItem(BrowserView* view, bool next) {
  if (!m_pListView) return;
  const std::vector<int> selected = m_pListView->SelectedRows();
  const int last = selected.empty() ? -1 : selected.back();
  m_pListView->DeselectAll();
  const int count = m_pListView->RowCount();
  int target = 0;
  if (next) {
    target = last < 0 || last + 1 == count ? 0 : last + 1;
  } else {
    target = last <= 0 ? count - 1 : last - 1;
  }
  if (target < 0 || target >= count) return;
  m_pListView->SelectRow(target);  // shows the item in the item pane and marks it read

  // From the separate window, that window follows to the item's own page.
  if (!view || view != m_pWindowBrowser) return;
  const int row = m_pListView->FirstSelectedRow();  // the save may have refilled the list
  CRssDoc temp;
  const uint32_t data = m_pListView->RowData(row);
  CRssDoc* doc = row >= 0 ? DocumentOfRow(data, temp) : nullptr;
  QString url;
  if (doc && IsWebAddress(doc->GetItem(static_cast<int>(data & 0xFFFF)).m_strLink, url))
    NavigateBrowserWindow(url);
}
