// 导入OPML and 导出OPML: the channel tree to and from OPML 2.0, as other feed readers exchange it.
// An import only appends groups and channels, so every record index the workers know stays
// valid; nothing is downloaded (the next update fetches the new channels).

#include <QFileDialog>
#include <QTreeWidgetItem>

#include "chrome/message_box.h"
#include "platform/atomic_file.h"
#include "platform/qt_text.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "store/opml.h"
#include "views/tree_view_ex.h"

namespace {

QTreeWidgetItem* NodeAt(CTreeViewEx& view, QTreeWidgetItem* parent, int position) {
  return parent ? parent->child(position) : view.topLevelItem(position);
}

// Makes the view's nodes for the part of `after` beyond `before` (which the view shows).
void InsertImported(CTreeViewEx& view, const ChannelTree& after,
                    const std::vector<ChannelTreeNode>& before,
                    const std::vector<ChannelTreeNode>& nodes, QTreeWidgetItem* parent) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    const ChannelTreeNode& node = nodes[i];
    if (i < before.size()) {
      if (node.isGroup)
        InsertImported(view, after, before[i].children, node.children,
                       NodeAt(view, parent, static_cast<int>(i)));
      continue;
    }
    if (node.isGroup) {
      QTreeWidgetItem* group = view.InsertGroupNode(node.name, parent);
      InsertImported(view, after, {}, node.children, group);
      if (node.open) group->setExpanded(true);
      view.UpdateFolderImage(group);
    } else {
      ChannelEntry entry = after.entries[static_cast<size_t>(node.entry)];
      view.InsertChannelNode(entry, parent);
    }
  }
  if (parent) view.UpdateFolderImage(parent);
}

}  // namespace

void CMainFrame::OnImportOpml() {
  const QString path =
      QFileDialog::getOpenFileName(this, QStringLiteral("导入OPML"), QString(),
                                   QStringLiteral("OPML 文件 (*.opml *.xml);;所有文件 (*)"));
  if (!path.isEmpty()) ImportOpmlFrom(path.toStdString());
}

void CMainFrame::ImportOpmlFrom(const std::string& path) {
  if (m_bClosing) return;
  const ChannelTree before = m_pTreeView->SaveTreeItems();
  ChannelTree after = before;
  const OpmlImportResult result =
      ImportOpmlFile(path, after, m_settings.m_nTTU, m_settings.m_nMaxSave);
  if (!result.error.empty()) {
    m_messages.Warn(this, ToQString(result.error));
    return;
  }
  // Passwords written into the file's addresses go to the secret store, never into config.xml.
  QStringList notices;
  MoveCredentialsOutOf(after.entries, /*dropWhenNotKept=*/true, &notices);
  const int firstNew = static_cast<int>(m_pTreeView->m_entries.size());
  InsertImported(*m_pTreeView, after, before.roots, after.roots, nullptr);
  SaveTreeNow();
  std::vector<int> added;
  for (int i = firstNew; i < static_cast<int>(m_pTreeView->m_entries.size()); ++i)
    added.push_back(i);
  SubscribeIfSynced(added);  // those imported into the account's group
  QString summary = QStringLiteral("已导入%1个频道，跳过%2个已订阅的频道。")
                        .arg(result.channelsAdded)
                        .arg(result.duplicatesSkipped);
  if (result.foldersSkipped > 0)
    summary += QStringLiteral("另有%1个搜索文件夹不是频道，未导入。").arg(result.foldersSkipped);
  if (result.schemesSkipped > 0) {
    summary += QStringLiteral("另有%1个频道的地址不是 http 或 https 地址，未导入。")
                   .arg(result.schemesSkipped);
  }
  for (const QString& notice : notices)
    summary += QStringLiteral("\n") + notice;
  m_messages.Show(this, summary, MessageBox::Icon::Information, MessageBox::Buttons::Ok,
                  MessageBox::Answer::Ok);
  UpdateCommandUI();
}

void CMainFrame::OnExportOpml() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("导出OPML"), QStringLiteral("gleanpost.opml"),
      QStringLiteral("OPML 文件 (*.opml);;所有文件 (*)"));
  if (!path.isEmpty()) ExportOpmlTo(path.toStdString());
}

bool CMainFrame::ExportOpmlTo(const std::string& path) {
  const ChannelTree tree = m_pTreeView->SaveTreeItems();
  if (WriteFileAtomically(path, ExportOpml(tree, ReadChannelWebPages(tree.entries)))) return true;
  m_messages.Warn(this, QStringLiteral("无法写入文件 %1。").arg(QString::fromStdString(path)));
  return false;
}
