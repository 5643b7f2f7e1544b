// 新建 → 同步账户 and the reader's sync: the account's dialog, the account changed (the old
// account's channels become local ones), the sync as the first step of the update workers'
// jobs, the server's changes to the tree applied to the view, and the channels subscribed or
// deleted here told to the server through the journal. The account and its passwords are read
// here, on the user-interface thread (the desktop's secret store answers through its event
// loop); the workers get them in hand.

#include <QAction>
#include <QMetaObject>
#include <QThread>
#include <QTreeWidgetItem>

#include "chrome/message_box.h"
#include "dialogs/sync_account_dlg.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/qt_text.h"
#include "shell/feed_password_book.h"
#include "shell/main_frame.h"
#include "sync/sync_account.h"
#include "sync/sync_connection.h"
#include "sync/sync_journal.h"
#include "sync/sync_state.h"
#include "sync/sync_subscription.h"
#include "sync/sync_texts.h"
#include "sync/sync_update_step.h"
#include "sync/synced_read_flag_recorder.h"
#include "views/tree_view_ex.h"

namespace {

// Keeps the channel tree and a sync account in step. ChangeSyncAccount stores the account and
// replaces m_syncConnection, and MakeSyncStep turns that connection and a snapshot of the tree
// into the step that the update jobs ask for through the factory set in CreateSyncCommands.
// Changes come back through ApplySyncedTree, which moves to the frame's own thread before
// ApplyTreeChange touches nodes or entries. In the other direction, SubscribeIfSynced,
// RecordUnsubscribes and RecordChannelsRead record what was done here. Groups are found by their
// path of names, channels by their index in m_entries, and a positive nSyncFeedId marks a channel
// linked to the server.
QTreeWidgetItem* ChildGroup(CTreeViewEx& tree, QTreeWidgetItem* parent, const std::string& name) {
  const int count = parent ? parent->childCount() : tree.topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* child = parent ? parent->child(i) : tree.topLevelItem(i);
    if (CTreeViewEx::ItemValue(child) == -1 && FromQString(child->text(0)) == name) return child;
  }
  return nullptr;
}

// The group node at `path` (names from the top level), or null.
QTreeWidgetItem* FindGroupNode(CTreeViewEx& tree, const std::vector<std::string>& path) {
  QTreeWidgetItem* node = nullptr;
  // An empty path skips the loop and gives null, just as a missing group does, so a caller that
  // accepts the top level has to test the path itself.
  for (const std::string& name : path) {
    node = ChildGroup(tree, node, name);
    if (!node) return nullptr;
  }
  return node;
}

// Looks through nested groups too. A group that holds only empty groups counts as having no
// channels, so kRemoveGroupIfEmpty deletes it although it still has children.
bool HasChannelNodes(const QTreeWidgetItem* node) {
  for (int i = 0; i < node->childCount(); ++i) {
    const QTreeWidgetItem* child = node->child(i);
    if (CTreeViewEx::ItemValue(child) != -1 || HasChannelNodes(child)) return true;
  }
  return false;
}

// The channels under `node` (itself when it is one).
void CollectRecords(const QTreeWidgetItem* node, std::vector<int>& out) {
  const int value = CTreeViewEx::ItemValue(node);
  if (value >= 0) out.push_back(value);
  for (int i = 0; i < node->childCount(); ++i)
    CollectRecords(node->child(i), out);
}

// Passwords are not compared: a connection with an outdated password would still match here. That
// is why ChangeSyncAccount drops the connection itself instead of leaving it to this test.
bool SameAccount(const SyncAccount& a, const SyncAccount& b) {
  return a.serverUrl == b.serverUrl && a.user == b.user && a.allowInsecure == b.allowInsecure &&
         a.httpUser == b.httpUser;
}

std::string HostOf(const SyncAccount& account) {
  return Utf8ToAnsi(ServerHost(account.serverUrl), true);
}

}  // namespace

void CMainFrame::CreateSyncCommands() {
  m_syncedFlags = std::make_unique<SyncedReadFlagRecorder>();
  m_syncedFlags->SetChannels(m_pTreeView->m_entries);
  m_syncedFlags->Install();
  connect(Action(cmd::kSyncAccount), &QAction::triggered, this, &CMainFrame::OnSyncAccount);
  m_updates.SetPreludeFactory([this] { return MakeSyncStep(); });
}

SecretStore& CMainFrame::Store() { return m_passwords->Store(); }

void CMainFrame::OnSyncAccount() {
  if (m_bClosing) return;
  const SyncAccount account = LoadSyncAccount(m_profile);
  SyncSecrets secrets;
  // A password that cannot be read leaves its field empty, to be typed again.
  if (!account.empty()) ReadSyncSecrets(Store(), account, secrets);
  CSyncAccountDlg dialog(m_messages, nullptr, this);
  dialog.SetAccount(account, secrets);
  if (dialog.exec() != QDialog::Accepted) return;
  ChangeSyncAccount(dialog.m_account, dialog.m_secrets);
}

bool CMainFrame::ChangeSyncAccount(const SyncAccount& account, const SyncSecrets& secrets) {
  const SyncAccount old = LoadSyncAccount(m_profile);
  // Only another server or user makes it a different account. A first account, or a change of just
  // allowInsecure or the HTTP user, leaves the channels linked.
  const bool other =
      !old.empty() && (old.serverUrl != account.serverUrl || old.user != account.user);
  // No sync of the account as it was may run after this (it would write the old account's
  // state over the new one's).
  if (m_syncConnection && !m_syncConnection->CancelUnlessRunning()) {
    m_messages.Warn(this, QStringLiteral("正在同步，请等同步结束后再修改同步账户。"));
    return false;
  }
  // From here on an early return leaves no connection; CurrentSyncConnection then builds a new one
  // from whatever account and passwords are stored.
  m_syncConnection.reset();
  SecretStore& store = Store();
  // The passwords go in before the account settings, so a failure here returns while the old
  // account is still the one in the settings and its channels are still linked.
  std::string error = WriteSyncSecrets(store, account, secrets);
  if (!error.empty()) {
    m_messages.Warn(this, ToQString(error));
    return false;
  }
  TellPasswordFallbackOnce();
  if (other) {
    RemoveSyncSecrets(store, old);
    const int local = ForgetSyncAccount(m_pTreeView->m_entries);
    for (size_t i = 0; i < m_pTreeView->m_entries.size(); ++i)
      m_pTreeView->RelabelChannel(static_cast<int>(i));  // the marks of gone feeds go too
    SaveTreeNow();
    if (local > 0) SetStatusText(QStringLiteral("原同步账户的%1个频道已留作本地频道。").arg(local));
  } else if (!old.httpUser.empty() && old.httpUser != account.httpUser) {
    // Same server and user, but the HTTP user changed or was removed: the password filed under the
    // old account's key is taken out. With no HTTP user before, there is nothing to remove.
    store.Remove(HttpPasswordKey(old));
  }
  if (!SaveSyncAccount(m_profile, account)) {
    m_messages.Warn(this, QStringLiteral("无法写入设置文件。"));
    return false;
  }
  // Built from the passwords in hand, so CurrentSyncConnection finds a matching account and need
  // not read the secret store again.
  m_syncConnection = std::make_shared<SyncConnection>(account, secrets);
  StartWorker([this] { m_updates.StartSync(m_pTreeView->m_entries, m_curDoc); });
  return true;
}

// Null has two meanings, told apart by `error`: empty when no account is set up, filled when the
// passwords could not be read. MakeSyncStep reports only the second.
std::shared_ptr<SyncConnection> CMainFrame::CurrentSyncConnection(std::string& error) {
  const SyncAccount account = LoadSyncAccount(m_profile);
  if (account.empty()) {
    m_syncConnection.reset();
    return nullptr;
  }
  if (m_syncConnection && SameAccount(m_syncConnection->Account(), account))
    return m_syncConnection;
  SyncSecrets secrets;
  error = ReadSyncSecrets(Store(), account, secrets);
  if (!error.empty()) return nullptr;
  m_syncConnection = std::make_shared<SyncConnection>(account, secrets);
  return m_syncConnection;
}

std::unique_ptr<UpdatePrelude> CMainFrame::MakeSyncStep() {
  if (m_bClosing) return nullptr;
  std::string error;
  std::shared_ptr<SyncConnection> connection = CurrentSyncConnection(error);
  if (!connection) {
    if (!error.empty()) {
      const SyncAccount account = LoadSyncAccount(m_profile);
      SetStatusText(ToQString(sync_texts::SyncFailed(HostOf(account), error)));
    }
    return nullptr;
  }
  const SyncAccount& account = connection->Account();
  SyncOptions options;
  options.account = SyncStateKey(account);
  options.serverUrl = account.serverUrl;
  options.rootName = SyncGroupName(account);
  options.defaults.nTTU = m_settings.m_nTTU;
  options.defaults.nMaxNewsNum = m_settings.m_nMaxSave;
  options.passwords = m_passwords;
  return std::make_unique<SyncUpdateStep>(connection, m_pTreeView->SnapshotTree(), options, *this);
}

void CMainFrame::ApplySyncedTree(const std::vector<TreeChange>& changes,
                                 std::map<int, int>& recordOfFeed) {
  // A worker's call is queued to the frame's thread and waits there until it has run. That wait
  // lets the lambda capture by reference and means recordOfFeed is filled on return. The frame's
  // thread must not be waiting for that worker meanwhile, or both would stop for good.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(
        this, [&] { ApplySyncedTree(changes, recordOfFeed); }, Qt::BlockingQueuedConnection);
    return;
  }
  if (changes.empty() || !m_pTreeView) return;
  std::vector<QTreeWidgetItem*> made;
  // The order matters: each change looks up its group in the tree as the earlier ones left it, so
  // a group must be added before the channels that go into it.
  for (const TreeChange& change : changes) {
    if (QTreeWidgetItem* group = ApplyTreeChange(change, recordOfFeed)) made.push_back(group);
  }
  // Groups the server brought open once their channels are in them (an empty one cannot be).
  for (QTreeWidgetItem* group : made) {
    group->setExpanded(true);
    m_pTreeView->UpdateFolderImage(group);
  }
  SaveTreeNow();
  ForgetDeletedCurrentDoc();
  UpdateCommandUI();
}

QTreeWidgetItem* CMainFrame::ApplyTreeChange(const TreeChange& change,
                                             std::map<int, int>& recordOfFeed) {
  CTreeViewEx& tree = *m_pTreeView;
  ChannelEntries& entries = tree.m_entries;
  // The index may be out of range or belong to a channel deleted here; a deleted record can still
  // sit in the vector with bDeleted set.
  const bool knownRecord = change.entry >= 0 && change.entry < static_cast<int>(entries.size()) &&
                           entries[static_cast<size_t>(change.entry)].bDeleted == 0;
  switch (change.kind) {
    case TreeChange::kAddGroup: {
      QTreeWidgetItem* parent = FindGroupNode(tree, change.group);
      // A null parent is right only for an empty path, which means the top level. For any other
      // path the parent is missing and the group is not added.
      if (!change.group.empty() && !parent) break;
      if (ChildGroup(tree, parent, change.name)) break;
      QTreeWidgetItem* group = tree.InsertGroupNode(change.name, parent);
      if (parent) tree.UpdateFolderImage(parent);
      return group;
    }
    case TreeChange::kRenameGroup:
      // The path carries the old name and change.name the new last part: path A, B with name C
      // turns A/B into A/C. Later changes have to use the new path.
      if (QTreeWidgetItem* group = FindGroupNode(tree, change.group))
        group->setText(0, ToQString(change.name));
      break;
    case TreeChange::kRemoveGroupIfEmpty: {
      QTreeWidgetItem* group = FindGroupNode(tree, change.group);
      if (group && !HasChannelNodes(group)) tree.DeleteNode(group, false);
      break;
    }
    case TreeChange::kAddChannel: {
      QTreeWidgetItem* group = FindGroupNode(tree, change.group);
      if (!group) break;
      ChannelEntry entry = change.channel;
      // The index is taken before the insertion and relies on the new record going to the end:
      // with 12 entries, the new channel is noted as 12.
      recordOfFeed[entry.nSyncFeedId] = static_cast<int>(entries.size());
      tree.InsertChannelNode(entry, group);
      tree.UpdateFolderImage(group);
      break;
    }
    case TreeChange::kRenameChannel:
      if (!knownRecord) break;
      entries[static_cast<size_t>(change.entry)].strName = change.name;
      tree.RelabelChannel(change.entry);
      break;
    case TreeChange::kMoveChannel: {
      QTreeWidgetItem* node = tree.NodeOf(change.entry);
      QTreeWidgetItem* group = FindGroupNode(tree, change.group);
      if (!node || !group || node->parent() == group) break;
      // Parent and selection are read before the node is detached, since both are lost then. It
      // must be detached first because addChild ignores an item that still has a parent.
      QTreeWidgetItem* from = node->parent();
      const bool selected = node->isSelected();
      if (from) {
        from->removeChild(node);
      } else {
        tree.takeTopLevelItem(tree.indexOfTopLevelItem(node));
      }
      group->addChild(node);  // the same node: the record and the selection keep it
      if (selected) node->setSelected(true);
      tree.UpdateFolderImage(group);
      if (from) tree.UpdateFolderImage(from);
      break;
    }
    case TreeChange::kMarkGone:
    case TreeChange::kLinkChannel: {
      if (!knownRecord) break;
      ChannelEntry& entry = entries[static_cast<size_t>(change.entry)];
      if (change.kind == TreeChange::kLinkChannel) {
        entry.nSyncFeedId = change.channel.nSyncFeedId;
        entry.nGone = kChannelLive;  // its items come from the server from now on
      } else {
        // The sign is flipped rather than the id cleared: 42 becomes -42, which RecordChannelsRead
        // skips as not synced. An id already negative or zero stays, so marking twice does no
        // harm.
        if (entry.nSyncFeedId > 0) entry.nSyncFeedId = -entry.nSyncFeedId;
        entry.nGone = kGoneFromSyncServer;
      }
      tree.RelabelChannel(change.entry);
      break;
    }
  }
  return nullptr;
}

std::vector<std::string> CMainFrame::GroupPathOf(const QTreeWidgetItem* node) const {
  std::vector<std::string> path;
  if (!node) return path;
  // A group begins with its own name, a channel with its parent's. Climbing up and inserting at
  // the front gives top-level-first order: a channel in B under A yields A, B, and one at the top
  // level an empty path.
  for (const QTreeWidgetItem* p = CTreeViewEx::ItemValue(node) == -1 ? node : node->parent(); p;
       p = p->parent())
    path.insert(path.begin(), FromQString(p->text(0)));
  return path;
}

void CMainFrame::SubscribeIfSynced(const std::vector<int>& added) {
  const SyncAccount account = LoadSyncAccount(m_profile);
  if (account.empty()) return;
  bool any = false;
  for (int index : added) {
    QTreeWidgetItem* node = m_pTreeView->NodeOf(index);
    if (!node) continue;
    const std::vector<std::string> path = GroupPathOf(node);
    // A channel placed outside the account's group stays local and is not recorded.
    if (!InAccountGroup(path, SyncGroupName(account))) continue;
    const std::string error = RecordSubscriptionInto(
        account, path, m_pTreeView->m_entries[static_cast<size_t>(index)].strLink);
    if (!error.empty()) {
      SetStatusText(ToQString(error));
      continue;
    }
    any = true;
  }
  // Sent now (or with the sync under way's successor, when one runs).
  if (any) StartWorker([this] { m_updates.StartSync(m_pTreeView->m_entries, m_curDoc); });
}

// Stops at the first failure and returns false, but unsubscribes recorded before it stay recorded.
// A node without channels gives true.
bool CMainFrame::RecordUnsubscribes(const QTreeWidgetItem* node) {
  std::vector<int> records;
  CollectRecords(node, records);
  for (int index : records) {
    if (index < 0 || index >= static_cast<int>(m_pTreeView->m_entries.size())) continue;
    const std::string error =
        RecordSyncedUnsubscribe(m_pTreeView->m_entries[static_cast<size_t>(index)]);
    if (!error.empty()) {
      m_messages.Warn(this, ToQString(error));
      return false;
    }
  }
  return true;
}

void CMainFrame::RecordChannelsRead(const std::string& url) {
  for (const ChannelEntry& entry : m_pTreeView->m_entries) {
    // The loop goes on after a match, so each live, linked entry with this address is recorded.
    if (entry.bDeleted != 0 || entry.nSyncFeedId <= 0 || entry.strLink != url) continue;
    const std::string error = RecordSyncedChannelRead(entry);
    if (!error.empty()) SetStatusText(ToQString(error));
  }
}
