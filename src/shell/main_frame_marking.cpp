// Marking and unread reading: the list's context menu (标记为已读, 标记为未读, 在浏览器窗口中打开,
// 删除), 全部标记为已读 for a channel, a group or every channel, 下一条未读 (Space in the list and
// toolbar 135) and 只显示未读. Every flag reaches its data file through the store's lock-keeping
// functions (read_flag_save.h): the shown document through SaveReadFlags, other channels through
// MarkStoredChannelRead and MarkStoredLinks, so a worker merging meanwhile loses nothing.

#include <QAction>
#include <QMenu>
#include <QTreeWidgetItem>

#include "chrome/message_box.h"
#include "platform/command_ids.h"
#include "platform/qt_text.h"
#include "shell/main_frame.h"
#include "store/channel_counts.h"
#include "store/item_identity.h"
#include "store/read_flag_save.h"
#include "views/gleanpost_view.h"
#include "views/html_frame.h"
#include "views/tree_view_ex.h"

namespace {

constexpr uint32_t kCurrentDocumentChannel = 0xFFFF;
// Threads that change files for 全部标记为已读 (the data-file lock lets one write at a time; a
// second one has the next file ready).
constexpr size_t kMarkThreads = 2;

const char kUnreadOnlyKey[] = "UnreadOnly";

// The channel nodes under `node` (itself when it is one), in tree order.
void CollectChannels(const QTreeWidgetItem* node, std::vector<int>& out) {
  if (!node) return;
  const int value = CTreeViewEx::ItemValue(node);
  if (value >= 0) {
    out.push_back(value);
    return;
  }
  for (int i = 0; i < node->childCount(); ++i)
    CollectChannels(node->child(i), out);
}

}  // namespace

void CMainFrame::CreateMarkingCommands() {
  connect(Action(cmd::kMarkRead), &QAction::triggered, this, [this] { MarkSelectedRows(1); });
  connect(Action(cmd::kMarkUnread), &QAction::triggered, this, [this] { MarkSelectedRows(0); });
  connect(Action(cmd::kOpenInBrowser), &QAction::triggered, this,
          &CMainFrame::OpenSelectedItemLink);
  connect(Action(cmd::kMarkChannelRead), &QAction::triggered, this, &CMainFrame::OnMarkChannelRead);
  connect(Action(cmd::kMarkAllRead), &QAction::triggered, this, &CMainFrame::OnMarkAllRead);
  connect(Action(cmd::kNextUnread), &QAction::triggered, this, &CMainFrame::SelectNextUnread);
  QAction* unreadOnly = Action(cmd::kUnreadOnly);
  unreadOnly->setCheckable(true);
  unreadOnly->setChecked(m_profile.GetProfileInt("Config", kUnreadOnlyKey, 0) != 0);
  connect(unreadOnly, &QAction::triggered, this, [this](bool on) {
    m_profile.WriteProfileInt("Config", kUnreadOnlyKey, on ? 1 : 0);
    if (!m_bSearchResults) FillItemList(m_curDoc);
  });

  m_pListMenu = new QMenu(this);
  m_pListMenu->setObjectName(QStringLiteral("listMenu"));
  m_pListMenu->addActions({Action(cmd::kMarkRead), Action(cmd::kMarkUnread),
                           Action(cmd::kOpenInBrowser), Action(cmd::kDelete)});
  connect(m_pListMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
  m_pListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_pListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (m_pListView->FirstSelectedRow() < 0) return;
    m_pListMenu->popup(m_pListView->viewport()->mapToGlobal(at));
  });
  connect(m_pListView, &CGleanpostView::nextUnreadRequested, this, &CMainFrame::SelectNextUnread);
}

bool CMainFrame::UnreadOnly() const {
  const QAction* action = Action(cmd::kUnreadOnly);
  return action && action->isChecked();
}

void CMainFrame::MarkSelectedRows(int read) {
  if (!m_pListView || m_bClosing) return;
  bool shownChanged = false;
  std::map<uint32_t, std::vector<std::string>> keysOfChannel;  // search rows, by channel
  for (int row : m_pListView->SelectedRows()) {
    const int image = m_pListView->RowImage(row);
    if (image != 0 && image != 1) continue;  // the row that says a search found nothing
    const uint32_t data = m_pListView->RowData(row);
    const uint32_t channel = data >> 16;
    const int position = static_cast<int>(data & 0xFFFF);
    if (channel == kCurrentDocumentChannel) {
      if (position >= m_curDoc.GetItemCount()) continue;
      m_curDoc.SetRead(position, read);
      shownChanged = true;
    } else {
      CRssDoc temp;
      const CRssDoc* doc = DocumentOfRow(data, temp);
      if (!doc) continue;
      keysOfChannel[channel].push_back(ItemKey(doc->GetItem(position)));
    }
    m_pListView->SetRowImage(row, read != 0 ? 0 : 1);
  }
  for (const auto& [channel, keys] : keysOfChannel) {
    const ChannelEntry& entry = m_pTreeView->m_entries[channel];
    CRssDoc stored;
    const std::string error = MarkStoredItems(entry.strLink, keys, read, nullptr, &stored);
    if (!error.empty()) {
      SetStatusText(ToQString(error));
      continue;
    }
    m_pTreeView->UpdateChannelCounts(stored);
  }
  if (shownChanged) SaveShownDocument();
  ScheduleTreeSave();
}

void CMainFrame::SaveShownDocument() {
  std::string selectedKey;
  const int row = m_pListView->FirstSelectedRow();
  if (row >= 0 && !m_bSearchResults) {
    const int position = static_cast<int>(m_pListView->RowData(row) & 0xFFFF);
    if (position < m_curDoc.GetItemCount()) selectedKey = ItemKey(m_curDoc.GetItem(position));
  }
  std::vector<std::string> keys;
  keys.reserve(m_curDoc.m_items.size());
  for (const RssItem& item : m_curDoc.m_items)
    keys.push_back(ItemKey(item));
  const std::string error = SaveReadFlags(m_curDoc);
  if (!error.empty()) {
    SetStatusText(ToQString(error));
    return;
  }
  bool moved = keys.size() != m_curDoc.m_items.size();
  for (size_t i = 0; !moved && i < keys.size(); ++i)
    moved = keys[i] != ItemKey(m_curDoc.m_items[i]);
  if (moved && !m_bSearchResults) RefillKeeping(selectedKey);
  m_pTreeView->UpdateChannelCounts(m_curDoc);
}

void CMainFrame::OnMarkChannelRead() {
  QTreeWidgetItem* node = SelectedNode();
  if (!node || m_bClosing) return;
  if (CTreeViewEx::ItemValue(node) < 0) {
    const QString question =
        QStringLiteral("确定要将频道组\"%1\"中的所有新闻标记为已读吗？").arg(node->text(0));
    if (m_messages.Show(this, question, MessageBox::Icon::Question, MessageBox::Buttons::YesNo,
                        MessageBox::Answer::No) != MessageBox::Answer::Yes)
      return;
  }
  std::vector<int> channels;
  CollectChannels(node, channels);
  MarkChannelsRead(channels);
}

void CMainFrame::OnMarkAllRead() {
  if (m_bClosing) return;
  if (m_messages.Show(this, QStringLiteral("确定要将所有频道的新闻标记为已读吗？"),
                      MessageBox::Icon::Question, MessageBox::Buttons::YesNo,
                      MessageBox::Answer::No) != MessageBox::Answer::Yes)
    return;
  std::vector<int> channels;
  for (int i = 0; i < m_pTreeView->topLevelItemCount(); ++i)
    CollectChannels(m_pTreeView->topLevelItem(i), channels);
  MarkChannelsRead(channels);
}

void CMainFrame::MarkChannelsRead(const std::vector<int>& channels) {
  bool shown = false;
  std::vector<std::string> urls;
  for (int index : channels) {
    if (index < 0 || index >= static_cast<int>(m_pTreeView->m_entries.size())) continue;
    const ChannelEntry& entry = m_pTreeView->m_entries[static_cast<size_t>(index)];
    if (entry.bDeleted != 0) continue;
    if (entry.strLink == m_curDoc.m_strUrl && !m_curDoc.m_strUrl.empty()) {
      // What the window shows is marked through its own save: items a worker merged since
      // the list was filled stay unread.
      for (int i = 0; i < m_curDoc.GetItemCount(); ++i)
        if (m_curDoc.GetItem(i).m_bRead == 0) m_curDoc.SetRead(i, 1);
      shown = true;
    } else if (entry.nUnReadNewsNum != 0 || entry.nCountsFileTime == 0 ||
               DataFileTime(entry.strLink) != entry.nCountsFileTime) {
      urls.push_back(entry.strLink);
    } else {
      // Nothing unread here; the server may still hold unread articles this channel does not
      // keep (beyond its item limit).
      RecordChannelsRead(entry.strLink);
    }
  }
  if (shown) {
    SaveShownDocument();
    RecordChannelsRead(m_curDoc.m_strUrl);
    if (!m_bSearchResults) RepaintRowImages();
  }
  if (urls.empty()) {
    if (m_nMarkPending == 0) {
      ScheduleTreeSave();
      emit markingFinished();
    }
    return;
  }
  // The other channels' files are changed off the user-interface thread, a few at once (each
  // write waits for the disk); their labels follow as each is done.
  m_nMarkPending += static_cast<int>(urls.size());
  {
    std::lock_guard<std::mutex> lock(m_markMutex);
    m_markUrls.insert(m_markUrls.end(), urls.begin(), urls.end());
  }
  while (m_markThreads.size() < kMarkThreads)
    m_markThreads.emplace_back([this] { MarkThreadLoop(); });
  m_markWake.notify_all();
}

void CMainFrame::MarkThreadLoop() {
  for (;;) {
    std::string url;
    {
      std::unique_lock<std::mutex> lock(m_markMutex);
      m_markWake.wait(lock, [this] { return m_bStopMarking || !m_markUrls.empty(); });
      if (m_bStopMarking) return;
      url = std::move(m_markUrls.front());
      m_markUrls.pop_front();
    }
    CRssDoc stored;
    const std::string error = MarkStoredChannelRead(url, nullptr, &stored);
    const int all = stored.GetItemCount();
    const int unread = stored.GetUnreadCount();
    QMetaObject::invokeMethod(
        this, [this, url, all, unread, error] { OnChannelMarked(url, all, unread, error); },
        Qt::QueuedConnection);
  }
}

void CMainFrame::OnChannelMarked(const std::string& url, int all, int unread,
                                 const std::string& error) {
  if (!error.empty()) {
    SetStatusText(ToQString(error));
  } else {
    RecordChannelsRead(url);  // after its items' flags, which the journal has already
    const long long fileTime = DataFileTime(url);
    for (size_t i = 0; i < m_pTreeView->m_entries.size(); ++i) {
      ChannelEntry& entry = m_pTreeView->m_entries[i];
      if (entry.bDeleted != 0 || entry.strLink != url) continue;
      entry.nAllNewsNum = all;
      entry.nUnReadNewsNum = unread;
      entry.nCountsFileTime = fileTime;
      m_pTreeView->RelabelChannel(static_cast<int>(i));
    }
  }
  if (--m_nMarkPending > 0) return;
  ScheduleTreeSave();
  emit markingFinished();
}

void CMainFrame::StopMarking() {
  {
    std::lock_guard<std::mutex> lock(m_markMutex);
    m_bStopMarking = true;
    m_markUrls.clear();  // channels not reached yet stay as they are
  }
  m_markWake.notify_all();
  for (std::thread& thread : m_markThreads)
    thread.join();
  m_markThreads.clear();
}

void CMainFrame::RepaintRowImages() {
  // The rows keep their places (also those read while only unread ones are listed).
  for (int row = 0; row < m_pListView->RowCount(); ++row) {
    const uint32_t data = m_pListView->RowData(row);
    const int position = static_cast<int>(data & 0xFFFF);
    if ((data >> 16) != kCurrentDocumentChannel || position >= m_curDoc.GetItemCount()) continue;
    m_pListView->SetRowImage(row, m_curDoc.GetItem(position).m_bRead != 0 ? 0 : 1);
  }
}

void CMainFrame::SelectNextUnread() {
  if (!m_pListView || !m_pTreeView || m_bClosing) return;
  const std::vector<int> selected = m_pListView->SelectedRows();
  const int from = selected.empty() ? -1 : selected.back();
  for (int row = from + 1; row < m_pListView->RowCount(); ++row) {
    if (m_pListView->RowImage(row) != 1) continue;
    m_pListView->DeselectAll();
    m_pListView->SelectRow(row);
    return;
  }
  if (m_bSearchResults) {
    SetStatusText(QStringLiteral("没有未读的新闻。"));
    return;
  }
  // On to the next channel in tree order that has unread items, round to the one shown.
  std::vector<int> channels;
  for (int i = 0; i < m_pTreeView->topLevelItemCount(); ++i)
    CollectChannels(m_pTreeView->topLevelItem(i), channels);
  QTreeWidgetItem* node = SelectedNode();
  const int current = node ? CTreeViewEx::ItemValue(node) : -1;
  size_t start = 0;
  for (size_t i = 0; i < channels.size(); ++i)
    if (channels[i] == current) start = i + 1;
  for (size_t step = 0; step < channels.size(); ++step) {
    const int index = channels[(start + step) % channels.size()];
    const ChannelEntry& entry = m_pTreeView->m_entries[static_cast<size_t>(index)];
    if (entry.bDeleted != 0 || entry.nUnReadNewsNum <= 0) continue;
    if (index != current) {
      m_pTreeView->setCurrentItem(m_pTreeView->NodeOf(index));  // lists the channel
    } else {
      m_pListView->DeselectAll();
    }
    for (int row = 0; row < m_pListView->RowCount(); ++row) {
      if (m_pListView->RowImage(row) != 1) continue;
      m_pListView->SelectRow(row);
      m_pListView->setFocus();
      return;
    }
  }
  SetStatusText(QStringLiteral("没有未读的新闻。"));
}
