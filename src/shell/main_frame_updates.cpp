// The update commands, the timer and the handlers of the workers' messages.

#include <QMetaObject>
#include <QThread>
#include <QTreeWidgetItem>

#include "platform/qt_text.h"
#include "shell/main_frame.h"
#include "store/feed_address.h"
#include "store/item_identity.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

namespace {

// Tree images.
constexpr int kImageClosedGroup = 1;
constexpr int kImageChannel = 2;
constexpr int kImageUpdating = 3;

// The tray icon's mouse messages.
constexpr intptr_t kLeftButtonUp = 514;

}  // namespace

// Runs a message on the frame's own thread and returns only when it has been handled. The two
// paths are both needed: a blocking queued call made from the frame's own thread would wait for
// itself for ever. Because the calling worker waits, the lambda may hold message by reference, and
// the frame's thread must be running its event loop for the worker to go on.
void CMainFrame::SendToFrame(FrameMessage message) {
  if (QThread::currentThread() == thread()) {
    DispatchMessage(message);
    return;
  }
  QMetaObject::invokeMethod(
      this, [this, &message] { DispatchMessage(message); }, Qt::BlockingQueuedConnection);
}

// Hands the message's fields to the handler for its kind. The document and the items are moved
// out, so a message is spent after one dispatch. Texts may be null and are tested before use; an
// unknown kind is ignored.
void CMainFrame::DispatchMessage(FrameMessage& message) {
  switch (message.msg) {
    case WM_TRAYNOTIFY:
      OnTrayNotify(message.lParam);
      break;
    case WM_CHANNEL_UPDATING:
      OnChannelUpdating(message.wParam, message.lParam);
      break;
    case WM_CHANNEL_DOC:
      OnChannelDoc(std::move(message.doc));
      break;
    case WM_CHANNEL_UPDATED:
      OnChannelUpdated(message.wParam);
      break;
    case WM_NEW_ITEMS:
      OnNewItems(std::move(message.items), message.lParam);
      break;
    case WM_UPDATE_FINISHED:
      m_updates.OnUpdateFinished();
      UpdateCommandUI();
      break;
    case WM_ADD_CHANNEL:
      if (message.text && !message.text->empty()) AddChannel(*message.text);
      break;
    case WM_UPDATE_ERROR:
      if (message.text) SetStatusText(ToQString(*message.text));
      break;
    case WM_CHANNEL_MOVED:
      if (message.text) OnChannelMoved(message.wParam, *message.text);
      break;
    case WM_CHANNEL_GONE:
      OnChannelGone(message.wParam, message.lParam);
      break;
    default:
      break;
  }
}

void CMainFrame::StartWorker(const std::function<void()>& start) {
  // Starting a worker saves m_curDoc through the lock-keeping save, which takes in what another
  // worker merged meanwhile; the list then follows, with the same item still selected.
  std::vector<std::string> keysBefore;
  // Keys are copied out beforehand because start() may replace the items in m_curDoc, after which
  // pointers or positions into it would mean nothing.
  for (const RssItem& item : m_curDoc.m_items)
    keysBefore.push_back(ItemKey(item));
  std::string selectedKey;
  const int row = m_pListView ? m_pListView->FirstSelectedRow() : -1;
  if (row >= 0 && !m_bSearchResults) {
    // The low 16 bits of the row data are the item's position in m_curDoc: 0x00020005 gives 5. A
    // position past the end leaves selectedKey empty.
    const int position = static_cast<int>(m_pListView->RowData(row) & 0xFFFF);
    if (position < m_curDoc.GetItemCount()) selectedKey = ItemKey(m_curDoc.GetItem(position));
  }
  start();
  // Different sizes settle it at once; otherwise the keys are compared in order up to the first
  // difference, so a mere reordering also counts as a change. An unchanged list is not refilled.
  bool changed = keysBefore.size() != m_curDoc.m_items.size();
  for (size_t i = 0; !changed && i < keysBefore.size(); ++i)
    changed = keysBefore[i] != ItemKey(m_curDoc.m_items[i]);
  if (changed && !m_bSearchResults) RefillKeeping(selectedKey);
  UpdateCommandUI();
}

void CMainFrame::OnUpdateAll() {
  if (m_bClosing) return;
  StartWorker([this] { m_updates.OnUpdateAll(m_pTreeView->m_entries, m_curDoc); });
}

void CMainFrame::OnUpdateChannel() {
  if (m_bClosing) return;
  // With no node selected the selection goes on in its default state. For a group only the direct
  // children are listed, and a group among them has the value -1.
  TreeSelection selection;
  if (QTreeWidgetItem* node = SelectedNode()) {
    selection.itemValue = CTreeViewEx::ItemValue(node);
    for (int i = 0; i < node->childCount(); ++i)
      selection.childValues.push_back(CTreeViewEx::ItemValue(node->child(i)));
  }
  StartWorker([&] { m_updates.OnUpdateChannel(m_pTreeView->m_entries, selection, m_curDoc); });
}

void CMainFrame::OnTimer(int id) {
  if (m_bClosing) return;
  StartWorker([&] { m_updates.OnTimer(id, m_pTreeView->m_entries, m_curDoc); });
}

void CMainFrame::OnChannelUpdating(intptr_t index, intptr_t phase) {
  QTreeWidgetItem* node = m_pTreeView ? m_pTreeView->NodeOf(static_cast<int>(index)) : nullptr;
  if (!node) return;
  QTreeWidgetItem* group = node->parent();
  if (!group) return;  // a channel at the top level keeps its icon
  // The icon to change is the one the user can see: the channel's own in an expanded group, the
  // group's in a collapsed one. In a collapsed group phase 0 sets image 3 on the group and another
  // phase sets image 1; in an expanded one the channel gets 3 and then 2.
  const bool expanded = group->isExpanded();
  QTreeWidgetItem* target = expanded ? node : group;
  const int image = phase == 0 ? kImageUpdating : expanded ? kImageChannel : kImageClosedGroup;
  m_pTreeView->SetNodeImage(target, image);
}

void CMainFrame::OnChannelDoc(std::unique_ptr<CRssDoc> doc) {
  if (!doc || !m_pTreeView) return;
  m_pTreeView->UpdateChannelCounts(*doc);
  ScheduleTreeSave();
}

void CMainFrame::OnChannelUpdated(intptr_t index) {
  QTreeWidgetItem* node = m_pTreeView ? m_pTreeView->NodeOf(static_cast<int>(index)) : nullptr;
  // Only the selected channel is reloaded, since m_curDoc holds what the list shows. The null test
  // also comes before index is used on m_entries.
  if (!node || node != SelectedNode()) return;
  const ChannelEntry& entry = m_pTreeView->m_entries[static_cast<size_t>(index)];
  m_curDoc.Clear();
  m_curDoc.m_strEncoding = entry.strEncoding;
  const std::string error = m_curDoc.Load(entry.strLink, std::string(), entry.nMaxNewsNum);
  FillItemList(m_curDoc);
  // The list was filled with whatever was loaded, but after an error the tree keeps its earlier
  // counts.
  if (!error.empty()) {
    SetStatusText(ToQString(error));
    return;
  }
  // A flag the user set after the worker merged is in the file but not in the worker's counts.
  m_pTreeView->UpdateChannelCounts(m_curDoc);
  ShowChannelStatus(static_cast<int>(index));  // the status text follows the list
}

void CMainFrame::OnChannelMoved(intptr_t index, const std::string& address) {
  if (!m_pTreeView || !m_pTreeView->NodeOf(static_cast<int>(index))) return;
  ChannelEntries& entries = m_pTreeView->m_entries;
  // Copies, not references: the loop overwrites strLink, and with a reference the later entries
  // would be compared with the new address instead of the old one.
  const std::string old = entries[static_cast<size_t>(index)].strLink;
  const std::string name = entries[static_cast<size_t>(index)].strName;
  // Every channel of the old address follows: they shared its data file, which moved.
  for (size_t i = 0; i < entries.size(); ++i) {
    ChannelEntry& entry = entries[i];
    if (entry.bDeleted != 0 || entry.strLink != old) continue;
    // A password given for one host is never sent to another: the user gives it again.
    if (AddressHost(address) != AddressHost(old)) entry.strUser.clear();
    entry.strLink = address;
    entry.nGone = kChannelLive;
    m_pTreeView->RelabelChannel(static_cast<int>(i));
  }
  // The shown document's next save goes to the moved file.
  if (m_curDoc.m_strUrl == old) m_curDoc.m_strUrl = address;
  // Saved at once rather than through ScheduleTreeSave, so that config.xml soon names the address
  // whose data file now exists.
  SaveTreeNow();
  SetStatusText(QStringLiteral("频道\"%1\"的服务器说它已永久迁移，频道地址已改为 %2")
                    .arg(ToQString(name), ToQString(address)));
}

void CMainFrame::OnChannelGone(intptr_t index, intptr_t gone) {
  if (!m_pTreeView || !m_pTreeView->NodeOf(static_cast<int>(index))) return;
  ChannelEntries& entries = m_pTreeView->m_entries;
  const std::string address = entries[static_cast<size_t>(index)].strLink;
  // The state belongs to the address, so every entry sharing it that is not deleted gets the same
  // value and a new label. OnChannelMoved sets it back to kChannelLive.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].bDeleted != 0 || entries[i].strLink != address) continue;
    entries[i].nGone = static_cast<int>(gone);
    m_pTreeView->RelabelChannel(static_cast<int>(i));
  }
  SaveTreeNow();
}

void CMainFrame::OnTrayNotify(intptr_t mouseMessage) {
  // Only the low 16 bits carry the mouse message: 0x00010202 gives 0x0202, which is 514, the left
  // button's release.
  if ((mouseMessage & 0xFFFF) == kLeftButtonUp) OnRestoreWindow();
  if ((mouseMessage & 0xFFFF) == CTrayIcon::kRightButtonDown) OnTrayMenu();
}

void CMainFrame::OnRestoreWindow() {
  // LeaveTray has to come first, because showing the window makes isHidden() false and the icon
  // would then stay. A window that is merely behind others skips both steps and is only raised and
  // activated.
  if (isHidden()) LeaveTray();
  if (isHidden() || isMinimized()) showMaximized();
  raise();
  activateWindow();
}
