// The channel commands: add a channel, add a group, delete (a tree node or list rows), edit a
// channel's properties, clear a channel, and the settings and about boxes. Every change of the
// tree is written to config.xml at once; every removal of items is applied to the data file's
// current content under the data-file lock (item_removal.h).

#include <algorithm>
#include <cstdio>

#include <QAction>
#include <QTreeWidgetItem>

#include "chrome/message_box.h"
#include "dialogs/about_dlg.h"
#include "dialogs/channel_prop_dlg.h"
#include "dialogs/new_ch_page1.h"
#include "dialogs/new_ch_page2.h"
#include "dialogs/new_ch_sheet.h"
#include "dialogs/new_group_dlg.h"
#include "dialogs/settings_dlg.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "shell/feed_password_book.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/feed_address.h"
#include "store/fetch_state.h"
#include "store/http_validators.h"
#include "store/item_identity.h"
#include "store/item_removal.h"
#include "sync/sync_account.h"
#include "sync/tree_mapping.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

namespace {

// The group a channel added without one goes to.
const char kDefaultGroup[] = "我的收藏夹";

constexpr unsigned kCurrentDocRow = 0xFFFF;

int SyncedChannelsUnder(const QTreeWidgetItem* node, const ChannelEntries& entries) {
  const int value = CTreeViewEx::ItemValue(node);
  int count = value >= 0 && value < static_cast<int>(entries.size()) &&
                      entries[static_cast<size_t>(value)].nSyncFeedId > 0
                  ? 1
                  : 0;
  for (int i = 0; i < node->childCount(); ++i)
    count += SyncedChannelsUnder(node->child(i), entries);
  return count;
}

void CollectEntries(const QTreeWidgetItem* node, const ChannelEntries& entries,
                    std::vector<ChannelEntry>& found) {
  const int value = CTreeViewEx::ItemValue(node);
  if (value >= 0 && value < static_cast<int>(entries.size()))
    found.push_back(entries[static_cast<size_t>(value)]);
  for (int i = 0; i < node->childCount(); ++i)
    CollectEntries(node->child(i), entries, found);
}

}  // namespace

void CMainFrame::CreateChannelCommands() {
  connect(Action(cmd::kAddChannel), &QAction::triggered, this, &CMainFrame::OnAddChannel);
  connect(Action(cmd::kNewGroup), &QAction::triggered, this, &CMainFrame::OnNewGroup);
  connect(Action(cmd::kDelete), &QAction::triggered, this, &CMainFrame::OnDelete);
  connect(Action(cmd::kChannelProperties), &QAction::triggered, this,
          &CMainFrame::OnChannelProperties);
  connect(Action(cmd::kClearChannel), &QAction::triggered, this, &CMainFrame::OnClearChannel);
  connect(Action(cmd::kSettings), &QAction::triggered, this, &CMainFrame::OnSettings);
  connect(Action(cmd::kAppAbout), &QAction::triggered, this, &CMainFrame::OnAppAbout);
  connect(this, &CMainFrame::curDocItemsChanged, this, [this] { FillItemList(m_curDoc); });
  // 删除 follows the list's selection too.
  connect(m_pListView, &CGleanpostView::rowSelected, this, &CMainFrame::UpdateCommandUI);
}

namespace {

// A group nested `depth` levels deep is listed behind that many ideographic spaces.
const QChar kGroupIndent(0x3000);

void AddGroupLabels(const QTreeWidgetItem* node, int depth, QStringList& labels) {
  for (int i = 0; i < node->childCount(); ++i) {
    const QTreeWidgetItem* child = node->child(i);
    if (CTreeViewEx::ItemValue(child) != -1) continue;
    labels << QString(depth, kGroupIndent) + child->text(0);
    AddGroupLabels(child, depth + 1, labels);
  }
}

// The group a label of the wizard's list names: the last group at that depth with that name;
// null when none is (a label without indentation is looked for at the top level by the caller).
QTreeWidgetItem* GroupOfIndentedLabel(QTreeWidgetItem* node, const QString& label, int depth) {
  QTreeWidgetItem* found = nullptr;
  for (int i = 0; i < node->childCount(); ++i) {
    QTreeWidgetItem* child = node->child(i);
    if (CTreeViewEx::ItemValue(child) != -1) continue;
    if (depth == 0 && child->text(0) == label) found = child;
    if (depth > 0)
      if (QTreeWidgetItem* inner = GroupOfIndentedLabel(child, label, depth - 1)) found = inner;
  }
  return found;
}

}  // namespace

QStringList CMainFrame::TopLevelLabels() const {
  QStringList labels;
  for (int i = 0; i < m_pTreeView->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* node = m_pTreeView->topLevelItem(i);
    labels << node->text(0);
    // Every group, nested ones below their parent and indented by depth.
    if (CTreeViewEx::ItemValue(node) == -1) AddGroupLabels(node, 1, labels);
  }
  return labels;
}

ChannelEntry* CMainFrame::SelectedChannelEntry(int* index) const {
  const int value = CTreeViewEx::ItemValue(SelectedNode());
  if (value < 0 || value >= static_cast<int>(m_pTreeView->m_entries.size())) return nullptr;
  ChannelEntry& entry = m_pTreeView->m_entries[static_cast<size_t>(value)];
  if (entry.bDeleted != 0) return nullptr;
  if (index) *index = value;
  return &entry;
}

void CMainFrame::OnAddChannel() { AddChannel(std::string()); }

int CMainFrame::AddChannel(const std::string& address) {
  if (m_bClosing) return 0;
  CNewChSheet sheet(this, 0, m_messages, m_settings, m_pTreeView->m_entries,
                    [this] { return TopLevelLabels(); });
  sheet.m_page1->m_strAddress = address;
  QTreeWidgetItem* node = SelectedNode();
  if (node && CTreeViewEx::ItemValue(node) >= 0) node = node->parent();
  int depth = 0;
  for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent())
    ++depth;
  if (node) sheet.m_page2->m_strGroup = FromQString(QString(depth, kGroupIndent) + node->text(0));
  if (sheet.DoModal() != CNewChSheet::ID_WIZFINISH) return 0;
  return StoreNewChannel(sheet);
}

int CMainFrame::StoreNewChannel(CNewChSheet& sheet) {
  CNewChPage1& page1 = *sheet.m_page1;
  CNewChPage2& page2 = *sheet.m_page2;
  // The password goes to the secret store, never anywhere else; one it refuses is this run's.
  if (!page1.m_strUser.empty()) {
    const std::string error =
        m_passwords->Keep(page1.m_strAddress, page1.m_strUser, page1.m_strPassword);
    if (!error.empty()) {
      m_messages.Warn(this, QStringLiteral("密码无法保存：%1\n频道照常添加，本次运行中仍会使用"
                                           "这个密码；下次启动后需要在频道属性中重新填写。")
                                .arg(ToQString(error)));
    } else {
      TellPasswordFallbackOnce();
    }
  }
  page1.m_doc.SetMaxItems(page2.m_nMaxItems);
  QTreeWidgetItem* group = nullptr;
  const QString label = GroupOfNewChannel(page2.m_strGroup, group);
  std::vector<std::string> groupPath = GroupPathOf(group);
  if (!group) groupPath = {FromQString(label)};
  const SyncAccount account = LoadSyncAccount(m_profile);
  if (!account.empty() && InAccountGroup(groupPath, SyncGroupName(account))) {
    // The server's articles will name these items by its own guids: until then they are
    // named by their links, which the server's articles carry too.
    for (RssItem& item : page1.m_doc.m_items)
      item.m_strGuid.clear();
  }
  const std::string saveError = page1.m_doc.Save();
  // The first update asks whether anything changed since this answer.
  if (saveError.empty()) WriteHttpValidators(page1.m_strAddress, std::string(), page1.m_validators);

  ChannelEntry entry;
  entry.strName = page2.m_strName;
  entry.strLink = page1.m_strAddress;
  // Only what reached the data file is counted.
  entry.nAllNewsNum = entry.nUnReadNewsNum =
      saveError.empty() ? std::min(page2.m_nItemCount, page2.m_nMaxItems) : 0;
  entry.nTTU = page2.m_nInterval;
  entry.nMaxNewsNum = page2.m_nMaxItems;
  entry.strUser = page1.m_strUser;

  if (!group) group = m_pTreeView->InsertGroupNode(FromQString(label), nullptr);
  const int index = static_cast<int>(m_pTreeView->m_entries.size());
  m_pTreeView->InsertChannelNode(entry, group);
  group->setExpanded(true);
  m_pTreeView->UpdateFolderImage(group);
  SaveTreeNow();
  if (!saveError.empty()) ReportSaveFailure(entry.strName, saveError);
  SubscribeIfSynced({index});
  UpdateCommandUI();
  return 1;
}

QString CMainFrame::GroupOfNewChannel(const std::string& chosen, QTreeWidgetItem*& group) const {
  const std::string groupName = chosen.empty() ? Utf8ToAnsi(kDefaultGroup, true) : chosen;
  // The last top-level group of that name; a top-level channel is no group, whatever its label.
  // A nested group chosen from the list comes indented by its depth.
  QString label = ToQString(groupName);
  int depth = 0;
  while (depth < label.size() && label[depth] == kGroupIndent)
    ++depth;
  label = label.mid(depth);
  group = nullptr;
  if (depth > 0) group = GroupOfIndentedLabel(m_pTreeView->invisibleRootItem(), label, depth);
  for (int i = 0; depth == 0 && i < m_pTreeView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_pTreeView->topLevelItem(i);
    if (CTreeViewEx::ItemValue(item) == -1 && item->text(0) == label) group = item;
  }
  return label;
}

void CMainFrame::OnNewGroup() {
  if (m_bClosing) return;
  CNewGroupDlg dialog(
      m_messages,
      [this](const std::string& label) { return m_pTreeView->FindGroup(label) != nullptr; }, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QTreeWidgetItem* group = m_pTreeView->InsertGroupNode(dialog.m_strName, nullptr);
  m_pTreeView->setCurrentItem(group);
  SaveTreeNow();
  UpdateCommandUI();
}

void CMainFrame::OnDelete() {
  if (m_bClosing) return;
  if (m_pTreeView->hasFocus()) {
    DeleteTreeNode(SelectedNode());
    return;
  }
  if (m_pListView && m_pListView->hasFocus() && !m_bSearchResults) {
    const std::vector<uint32_t> rows = m_pListView->SelectedRowData();
    std::vector<int> positions;
    if (!rows.empty() &&
        ListRowPositions(std::vector<unsigned>(rows.begin(), rows.end()), positions))
      DeleteListRows(positions);
  }
}

void CMainFrame::DeleteTreeNode(QTreeWidgetItem* node) {
  if (!node) return;
  const ChannelEntries& entries = m_pTreeView->m_entries;
  const int value = CTreeViewEx::ItemValue(node);
  QString question;
  if (value < 0) {
    question = node->childCount() > 0
                   ? QStringLiteral("频道组\"%1\"不为空，您确定要将它删除吗？").arg(node->text(0))
                   : QStringLiteral("您确定要将频道组\"%1\"删除吗？").arg(node->text(0));
  } else {
    const QString name = value < static_cast<int>(entries.size())
                             ? ToQString(entries[static_cast<size_t>(value)].strName)
                             : node->text(0);
    question = QStringLiteral("您确定要将频道\"%1\"删除吗？").arg(name);
  }
  const int synced = SyncedChannelsUnder(node, entries);
  if (synced > 0)
    question += QStringLiteral("\n\n同步账户的%1个频道也将在服务器上退订。").arg(synced);
  if (m_messages.Show(this, question, MessageBox::Icon::Warning, MessageBox::Buttons::YesNo,
                      MessageBox::Answer::No) != MessageBox::Answer::Yes)
    return;
  // The journal hears of it before the tree forgets the channels: a kill in between leaves
  // them here, marked as gone from the server after the next sync, rather than back there.
  if (!RecordUnsubscribes(node)) return;

  std::vector<ChannelEntry> removed;
  CollectEntries(node, entries, removed);
  m_pTreeView->DeleteNode(node, false);
  // config.xml stops naming the channels before their files go, so a kill in between never
  // leaves a channel without its data file.
  SaveTreeNow();
  for (const ChannelEntry& gone : removed) {
    if (!gone.strUser.empty() && !PasswordStillUsed(gone))
      m_passwords->Forget(gone.strLink, gone.strUser);
    if (HasLiveChannel(gone.strLink)) continue;  // another channel of that address keeps the file
    const std::string path = DataFilePath(gone.strLink);
    DataFileLock lock(path);
    std::remove(path.c_str());
    RemoveHttpValidators(gone.strLink);
    RemoveFetchState(gone.strLink);
  }
  ForgetDeletedCurrentDoc();
  UpdateCommandUI();
}

bool CMainFrame::PasswordStillUsed(const ChannelEntry& channel) const {
  const std::string key = FeedPasswordKey(channel.strLink, channel.strUser);
  for (const ChannelEntry& entry : m_pTreeView->m_entries) {
    if (entry.bDeleted == 0 && !entry.strUser.empty() &&
        FeedPasswordKey(entry.strLink, entry.strUser) == key)
      return true;
  }
  return false;
}

bool CMainFrame::HasLiveChannel(const std::string& address) const {
  for (const ChannelEntry& entry : m_pTreeView->m_entries) {
    if (entry.bDeleted == 0 && entry.strLink == address) return true;
  }
  return false;
}

void CMainFrame::ForgetDeletedCurrentDoc() {
  if (m_curDoc.m_strUrl.empty() || HasLiveChannel(m_curDoc.m_strUrl)) return;
  // Its channel is gone: a later save of it would bring the deleted data file back.
  m_curDoc = CRssDoc();
  emit curDocItemsChanged();
}

bool CMainFrame::ListRowPositions(const std::vector<unsigned>& rowData,
                                  std::vector<int>& positions) {
  std::vector<int> found;
  for (unsigned data : rowData) {
    if ((data >> 16) != kCurrentDocRow) return false;
    found.push_back(static_cast<int>(data & 0xFFFF));
  }
  positions = std::move(found);
  return true;
}

void CMainFrame::DeleteListRows(const std::vector<int>& positions) {
  if (m_bClosing || m_bSearchResults != 0 || positions.empty()) return;
  std::vector<int> sorted = positions;
  // From the highest, so earlier removals do not move the positions still to come.
  std::sort(sorted.begin(), sorted.end(), std::greater<int>());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<std::string> keys;
  for (int pos : sorted) {
    if (pos >= 0 && pos < m_curDoc.GetItemCount()) keys.push_back(ItemKey(m_curDoc.GetItem(pos)));
  }
  if (keys.empty()) return;
  const std::string error = RemoveItemsByKey(m_curDoc, keys);
  if (!error.empty()) {
    // Not saved: the items still leave the shown document, and the user is told.
    for (int pos : sorted)
      m_curDoc.RemoveItem(pos);
    ReportSaveFailure(ChannelNameOf(m_curDoc.m_strUrl), error);
  }
  emit curDocItemsChanged();
  m_pTreeView->UpdateChannelCounts(m_curDoc);
}

void CMainFrame::OnChannelProperties() {
  if (m_bClosing) return;
  int index = -1;
  ChannelEntry* selected = SelectedChannelEntry(&index);
  if (!selected) return;
  CChannelPropDlg dialog(m_messages, this);
  dialog.m_strName = selected->strName;
  dialog.m_strAddress = selected->strLink;
  dialog.m_nMaxItems = selected->nMaxNewsNum;
  dialog.m_nInterval = selected->nTTU;
  dialog.m_strEncoding = selected->strEncoding;
  dialog.m_strUser = selected->strUser;
  dialog.m_pEntries = &m_pTreeView->m_entries;
  dialog.m_nEntry = index;
  if (dialog.exec() != QDialog::Accepted) return;

  if (dialog.m_strAddress == m_curDoc.m_strUrl) {
    if (dialog.m_nMaxItems < m_curDoc.GetItemCount()) {
      const std::string error = TrimDataFile(m_curDoc, dialog.m_nMaxItems);
      if (!error.empty()) ReportSaveFailure(selected->strName, error);
      emit curDocItemsChanged();
      m_pTreeView->UpdateChannelCounts(m_curDoc);
    }
    // The shown document follows the limit both ways, so its next save neither writes more
    // than the new limit nor drops what a worker merged up to it.
    m_curDoc.SetMaxItems(dialog.m_nMaxItems);
  } else if (dialog.m_nMaxItems < selected->nMaxNewsNum) {
    // Not the shown channel: its file keeps its newest items now, and its counts follow.
    CRssDoc stored;
    const std::string path = DataFilePath(dialog.m_strAddress);
    if (FileExists(path) && stored.ReadDataFile(path).empty() &&
        stored.m_strUrl == dialog.m_strAddress && dialog.m_nMaxItems < stored.GetItemCount()) {
      TrimDataFile(stored, dialog.m_nMaxItems);  // its error text is not shown
      m_pTreeView->UpdateChannelCounts(stored);
    }
  }
  ChannelEntry& entry = m_pTreeView->m_entries[static_cast<size_t>(index)];
  const ChannelEntry before = entry;
  entry.strName = dialog.m_strName;
  entry.strLink = dialog.m_strAddress;
  entry.nMaxNewsNum = dialog.m_nMaxItems;
  entry.nTTU = dialog.m_nInterval;
  entry.strEncoding = dialog.m_strEncoding;  // the next update reads the feed in it
  entry.strUser = dialog.m_strUser;
  // A new address is a fresh start: a gone mark was the old one's (but a feed the sync's server
  // lost stays one the server lost).
  if (entry.strLink != before.strLink && entry.nGone != kGoneFromSyncServer)
    entry.nGone = kChannelLive;
  KeepChannelPassword(before, entry, dialog.m_bPasswordGiven ? &dialog.m_strPassword : nullptr);
  if (dialog.m_strAddress == m_curDoc.m_strUrl) m_curDoc.m_strEncoding = dialog.m_strEncoding;
  m_pTreeView->RelabelChannel(index);
  SaveTreeNow();
}

void CMainFrame::KeepChannelPassword(const ChannelEntry& before, const ChannelEntry& after,
                                     const std::string* typed) {
  const bool sameKey = !before.strUser.empty() && before.strUser == after.strUser &&
                       FeedPasswordKey(before.strLink, before.strUser) ==
                           FeedPasswordKey(after.strLink, after.strUser);
  std::string password;
  if (typed) {
    password = *typed;
  } else if (!sameKey && !before.strUser.empty() && before.strUser == after.strUser) {
    // The same user on another host, which the user chose: the password goes along.
    bool found = false;
    m_passwords->Password(before.strLink, before.strUser, password, found);
    if (!found) password.clear();
  }
  if (!after.strUser.empty() && (typed || (!sameKey && !password.empty()))) {
    const std::string error = m_passwords->Keep(after.strLink, after.strUser, password);
    if (!error.empty()) {
      m_messages.Warn(this, QStringLiteral("密码无法保存：%1\n本次运行中仍会使用它，"
                                           "下次启动后需要重新填写。")
                                .arg(ToQString(error)));
    } else {
      TellPasswordFallbackOnce();
    }
  }
  if (!before.strUser.empty() && !sameKey && !PasswordStillUsed(before))
    m_passwords->Forget(before.strLink, before.strUser);
}

void CMainFrame::OnClearChannel() {
  if (m_bClosing) return;
  ChannelEntry* entry = SelectedChannelEntry();
  if (!entry) return;
  std::string error;
  if (m_curDoc.m_strUrl == entry->strLink) {
    error = ClearDataFile(m_curDoc);
    emit curDocItemsChanged();
    m_pTreeView->UpdateChannelCounts(m_curDoc);
  } else {
    // Not the shown channel: what its data file holds now is cleared.
    CRssDoc stored;
    error = ClearStoredChannel(entry->strLink, stored);
    // Counted as the file is: cleared, or as it was when the clear could not be made.
    if (error.empty()) m_pTreeView->UpdateChannelCounts(stored);
  }
  const std::string name = entry->strName;
  SaveTreeNow();  // the counts in config.xml follow
  if (!error.empty()) ReportSaveFailure(name, error);
}

void CMainFrame::ReportSaveFailure(const std::string& channelName, const std::string& error) {
  SetStatusText(QStringLiteral("频道\"%1\"%2").arg(ToQString(channelName), ToQString(error)));
}

std::string CMainFrame::ChannelNameOf(const std::string& url) const {
  for (const ChannelEntry& entry : m_pTreeView->m_entries) {
    if (entry.bDeleted == 0 && entry.strLink == url) return entry.strName;
  }
  return url;
}

void CMainFrame::OnSettings() {
  if (m_bClosing) return;
  CSettingsDlg dialog(m_settings, m_profile, m_messages);
  dialog.exec();
}

void CMainFrame::OnAppAbout() { CAboutDlg::RunAboutBox(); }
