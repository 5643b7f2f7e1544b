// config.xml in the frame: read once at creation (a damaged file is kept beside itself and the
// user is told once), written at once after every change a user makes (counts, which change in
// bursts, within a second), and never written over what another program changed meanwhile: such
// changes are taken into the tree first. A write that fails is said in the status bar.

#include <map>
#include <vector>

#include <QTimer>
#include <QTreeWidgetItem>

#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "platform/text.h"
#include "shell/main_frame.h"
#include "store/channel_tree_file.h"
#include "store/data_file_move.h"
#include "store/store_texts.h"
#include "sync/synced_read_flag_recorder.h"
#include "views/tree_view_ex.h"

namespace {

// The group node at `path` below the top level, made where missing.
QTreeWidgetItem* GroupAt(CTreeViewEx& tree, const GroupPath& path) {
  QTreeWidgetItem* parent = nullptr;
  for (const std::string& name : path) {
    QTreeWidgetItem* found = nullptr;
    const int count = parent ? parent->childCount() : tree.topLevelItemCount();
    for (int i = 0; i < count && !found; ++i) {
      QTreeWidgetItem* child = parent ? parent->child(i) : tree.topLevelItem(i);
      if (CTreeViewEx::ItemValue(child) == -1 && FromQString(child->text(0)) == name) found = child;
    }
    parent = found ? found : tree.InsertGroupNode(name, parent);
  }
  return parent;
}

// The live channel nodes of each address, in tree order.
void ChannelNodesByLink(CTreeViewEx& tree, QTreeWidgetItem* parent,
                        std::map<std::string, std::vector<QTreeWidgetItem*>>& nodes) {
  const int count = parent ? parent->childCount() : tree.topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* child = parent ? parent->child(i) : tree.topLevelItem(i);
    const int value = CTreeViewEx::ItemValue(child);
    if (value == -1) {
      ChannelNodesByLink(tree, child, nodes);
    } else if (value >= 0 && value < static_cast<int>(tree.m_entries.size())) {
      nodes[tree.m_entries[static_cast<size_t>(value)].strLink].push_back(child);
    }
  }
}

}  // namespace

void CMainFrame::OpenTreeFile() {
  m_treeFile = std::make_unique<ChannelTreeFile>(ChannelTreePath());
  ChannelTreeOpening opening = m_treeFile->Open();
  // Once, before any channel's file is read; never for a tree that did not read whole.
  if (!opening.damaged) {
    MoveLegacyDataFiles(opening.tree.entries);
    // Passwords an earlier version wrote into addresses leave config.xml at once.
    if (MoveCredentialsOutOf(opening.tree.entries, /*dropWhenNotKept=*/false, &m_startNotices) > 0)
      m_treeFile->Save(opening.tree);
  }
  m_pTreeView->LoadTreeItems(opening.tree);
  if (opening.damaged) {
    QString notice =
        ToQString(store_texts::ChannelTreeDamaged(m_treeFile->Path())) + QStringLiteral("\n\n");
    if (!opening.keptCopy.empty()) {
      notice += QStringLiteral(
                    "原来的文件已原样另存为\"%1\"。\n现在显示的是能读出的频道，"
                    "以后的改动照常保存。\n\n要找回其余的频道，可以改正副本中的错误，"
                    "再把它复制为 config.xml：阅读器会读入其中的频道。")
                    .arg(QString::fromStdString(opening.keptCopy));
    } else {
      notice += QStringLiteral(
          "它无法另存一份，所以这次运行中不会写入它，频道列表的改动不会保存。"
          "现在显示的是能读出的频道。");
    }
    m_startNotices << notice;
  }
  const std::string dir = GetAppDir();
  if (!CanWriteIn(dir) || !CanWriteIn(GetDataDir())) {
    m_startNotices << ToQString(store_texts::StateFolderNotWritable(dir)) +
                          QStringLiteral("\n频道列表、已读标记和下载的新闻都不能保存。");
  }
}

void CMainFrame::ShowStartNotices() {
  const QStringList notices = m_startNotices;
  m_startNotices.clear();
  for (const QString& notice : notices)
    m_messages.Show(this, notice, MessageBox::Icon::Warning, MessageBox::Buttons::Ok,
                    MessageBox::Answer::Ok);
}

void CMainFrame::ScheduleTreeSave() {
  if (!m_treeSaveTimer.isActive()) m_treeSaveTimer.start();
}

void CMainFrame::SaveTreeNow() {
  m_treeSaveTimer.stop();
  if (!m_pTreeView || !m_treeFile) return;
  ChannelTreeChanges changes;
  std::string keptCopy;
  if (m_treeFile->TakeChangesOnDisk(changes, keptCopy) && !changes.empty()) {
    TakeInTreeChanges(changes);
    SetStatusText(QStringLiteral("已读入其他程序对频道列表的改动。"));
  }
  // Every change of the tree passes here: the channels whose flags the journal takes follow.
  if (m_syncedFlags) m_syncedFlags->SetChannels(m_pTreeView->m_entries);
  const std::string error = m_treeFile->Save(m_pTreeView->SaveTreeItems());
  if (!error.empty()) {
    SetStatusText(ToQString(error) + QStringLiteral(" ") +
                  QString::fromStdString(m_treeFile->Path()));
  }
}

void CMainFrame::TakeInTreeChanges(const ChannelTreeChanges& changes) {
  CTreeViewEx& tree = *m_pTreeView;
  std::vector<QTreeWidgetItem*> openGroups;
  for (const ChannelTreeChanges::AddedGroup& group : changes.addedGroups) {
    QTreeWidgetItem* node = GroupAt(tree, group.path);
    if (group.open) openGroups.push_back(node);
  }
  for (const ChannelTreeChanges::Added& added : changes.addedChannels) {
    ChannelEntry entry = added.entry;
    entry.hItem = nullptr;
    entry.bDeleted = entry.bUpdate = entry.nNewNewsNum = 0;
    QTreeWidgetItem* group = added.group.empty() ? nullptr : GroupAt(tree, added.group);
    tree.InsertChannelNode(entry, group);
    if (group) tree.UpdateFolderImage(group);
  }
  std::map<std::string, std::vector<QTreeWidgetItem*>> nodes;
  ChannelNodesByLink(tree, nullptr, nodes);
  for (const ChannelTreeChanges::Changed& changed : changes.changedChannels) {
    const std::vector<QTreeWidgetItem*>& of = nodes[changed.entry.strLink];
    if (changed.occurrence >= static_cast<int>(of.size())) continue;
    const int index = CTreeViewEx::ItemValue(of[static_cast<size_t>(changed.occurrence)]);
    ChannelEntry& entry = tree.m_entries[static_cast<size_t>(index)];
    entry.strName = changed.entry.strName;
    entry.nTTU = changed.entry.nTTU;
    entry.nMaxNewsNum = changed.entry.nMaxNewsNum;
    entry.strEncoding = changed.entry.strEncoding;
    entry.strUser = changed.entry.strUser;
    entry.nGone = changed.entry.nGone;
    tree.RelabelChannel(index);
  }
  for (const std::string& link : changes.removedLinks) {
    std::vector<QTreeWidgetItem*>& of = nodes[link];
    if (of.empty()) continue;
    tree.DeleteNode(of.back(), false);  // the program removed the files it meant to
    of.pop_back();
  }
  for (QTreeWidgetItem* group : openGroups) {
    group->setExpanded(true);
    tree.UpdateFolderImage(group);
  }
  ForgetDeletedCurrentDoc();
  UpdateCommandUI();
}
