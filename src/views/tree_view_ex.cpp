/*
 * Shows channel groups and channels as a tree and ties each channel node to its record in
 * m_entries. A node stores an integer value: -1 for a group, otherwise the channel's index in
 * m_entries. Those indexes must stay valid, so deleting a channel marks its entry and frees the
 * node but never shrinks the vector. Loading builds nodes and entries together from a ChannelTree;
 * saving and snapshots walk the nodes back into one. Renames pass through BeginRename, edit and
 * EndRename, and icons are redrawn from the image numbers kept on each node.
 */
#include "views/tree_view_ex.h"

#include <cstdio>

#include <QProxyStyle>
#include <QTreeWidgetItemIterator>

#include "chrome/message_box.h"
#include "platform/qt_text.h"
#include "platform/text.h"
#include "store/data_file_name.h"
#include "store/http_validators.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"
#include "views/channel_tree_delegate.h"

namespace {

// The selection colours cover the node's own line only, not the indentation before it.
class NoDecorationSelectionStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // A 0 here keeps the view from extending the selection over the branch area; other hints go to
    // the wrapped style, so the rest of the tree looks as before.
    if (hint == SH_ItemView_ShowDecorationSelected) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

CTreeViewEx::CTreeViewEx(MessageBox& messages, QWidget* parent)
    : QTreeWidget(parent), m_messages(messages), m_delegate(new ChannelTreeDelegate(*this)) {
  setColumnCount(1);
  setHeaderHidden(true);
  // Top-level groups get no expand button; a click on a group's line toggles it.
  setRootIsDecorated(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Labels are edited only through BeginRename (see edit()).
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A click already toggles a group, so Qt's own toggle on a double click would act on top of it.
  setExpandsOnDoubleClick(false);
  setAnimated(false);
  setIconSize(QSize(kImageSize, kImageSize));
  setItemDelegate(m_delegate);
  auto* style = new NoDecorationSelectionStyle();
  style->setParent(this);  // the widget keeps a guarded pointer to its style
  setStyle(style);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // Listeners get the node that was left, which is null when nothing was current before.
  connect(
      this, &QTreeWidget::currentItemChanged, this,
      [this](QTreeWidgetItem*, QTreeWidgetItem* previous) { emit selectionChangedFrom(previous); });
}

CTreeViewEx::~CTreeViewEx() = default;

void CTreeViewEx::SetImages(const std::array<QIcon, 4>& images) {
  m_images = images;
  // The cached pairs were rendered from the old images, so they must go before the icons are
  // applied again.
  m_iconPairs = {};
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    ApplyIcon(*it);
}

QTreeWidgetItem* CTreeViewEx::AddNode(QTreeWidgetItem* parent, const QString& text, int value) {
  // The node is filled in before it is attached, so the view sees one finished insertion instead
  // of a change for each setting.
  auto* item = new QTreeWidgetItem();
  item->setText(0, text);
  item->setData(0, kValueRole, value);
  // Without ItemIsEditable, editItem would open no editor even when BeginRename allows it.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
  if (parent) {
    parent->addChild(item);
  } else {
    addTopLevelItem(item);
  }
  return item;
}

QTreeWidgetItem* CTreeViewEx::InsertGroupNode(const std::string& name, QTreeWidgetItem* parent) {
  QTreeWidgetItem* item = AddNode(parent, ToQString(name), -1);
  QFont bold = font();
  bold.setBold(true);
  item->setFont(0, bold);
  SetNodeImages(item, kImageClosedGroup, kImageOpenGroup);
  return item;
}

// The node's value is the size of m_entries before the push, which is the index the entry is about
// to get: with 3 entries present the value is 3. hItem is set before the copy is stored, so both
// the caller's entry and the stored one point to the node.
QTreeWidgetItem* CTreeViewEx::InsertChannelNode(ChannelEntry& entry, QTreeWidgetItem* parent) {
  QTreeWidgetItem* item =
      AddNode(parent, ToQString(ChannelNodeLabel(entry)), static_cast<int>(m_entries.size()));
  SetNodeImages(item, kImageChannel, kImageChannel);
  entry.hItem = item;
  m_entries.push_back(entry);
  return item;
}

// Marks the whole subtree, whether `item` is a channel or a group. Entries stay in place because
// other nodes hold indexes into the same vector; erasing one would shift all those after it.
void CTreeViewEx::MarkDeleted(QTreeWidgetItem* item, bool bDeleteFiles) {
  const int value = ItemValue(item);
  if (value >= 0 && value < static_cast<int>(m_entries.size())) {
    ChannelEntry& entry = m_entries[static_cast<size_t>(value)];
    entry.bDeleted = 1;
    if (bDeleteFiles) {
      std::remove(DataFilePath(entry.strLink).c_str());
      RemoveHttpValidators(entry.strLink);
    }
  }
  for (int i = 0; i < item->childCount(); ++i)
    MarkDeleted(item->child(i), bDeleteFiles);
}

void CTreeViewEx::DeleteNode(QTreeWidgetItem* item, bool bDeleteFiles) {
  if (!item) return;
  // The dragged node may lie in the subtree about to be freed, so the drag ends first.
  if (m_dragItem) EndDrag(nullptr);
  // Marking reads the values and children of the nodes, so it has to run before the delete, which
  // frees the children as well.
  MarkDeleted(item, bDeleteFiles);
  delete item;
}

void CTreeViewEx::LoadNodes(const std::vector<ChannelTreeNode>& nodes, const ChannelTree& tree,
                            QTreeWidgetItem* parent) {
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup) {
      QTreeWidgetItem* group = InsertGroupNode(node.name, parent);
      // Children come before the image update, because UpdateFolderImage leaves a group without
      // children alone.
      LoadNodes(node.children, tree, group);
      if (node.open) group->setExpanded(true);
      UpdateFolderImage(group);
      continue;
    }
    if (node.entry < 0 || node.entry >= static_cast<int>(tree.entries.size())) continue;
    // A copy, since the tree is const and InsertChannelNode writes hItem into its argument.
    // Entries are renumbered in the order of the walk: if the nodes name entries 1 and then 0, an
    // empty view stores them as 0 and 1.
    ChannelEntry entry = tree.entries[static_cast<size_t>(node.entry)];
    InsertChannelNode(entry, parent);
  }
}

void CTreeViewEx::LoadTreeItems(const ChannelTree& tree) { LoadNodes(tree.roots, tree, nullptr); }

void CTreeViewEx::SaveNodes(const QTreeWidgetItem* parent, ChannelTree& tree,
                            ChannelTreeNode* into) const {
  for (int i = 0; i < parent->childCount(); ++i) {
    const QTreeWidgetItem* item = parent->child(i);
    const int value = ItemValue(item);
    if (value == -1) {
      ChannelTreeNode& group = tree.AddGroup(FromQString(item->text(0)), item->isExpanded(), into);
      // The group is filled completely before the next sibling is added, so the reference from
      // AddGroup is not used after its list grows again.
      SaveNodes(item, tree, &group);
    } else if (value >= 0 && value < static_cast<int>(m_entries.size())) {
      tree.AddChannel(m_entries[static_cast<size_t>(value)], into);
    }
  }
}

ChannelTree CTreeViewEx::SaveTreeItems() const {
  ChannelTree tree;
  SaveNodes(invisibleRootItem(), tree, nullptr);
  return tree;
}

// Unlike SaveNodes, this keeps each channel's index as it is, which is right only next to the
// complete copy of m_entries that SnapshotTree makes.
void CTreeViewEx::SnapshotNodes(const QTreeWidgetItem* parent,
                                std::vector<ChannelTreeNode>& into) const {
  for (int i = 0; i < parent->childCount(); ++i) {
    const QTreeWidgetItem* item = parent->child(i);
    const int value = ItemValue(item);
    ChannelTreeNode node;
    if (value == -1) {
      node.isGroup = true;
      node.name = FromQString(item->text(0));
      node.open = item->isExpanded();
      SnapshotNodes(item, node.children);
    } else if (value >= 0 && value < static_cast<int>(m_entries.size())) {
      node.entry = value;
    } else {
      continue;
    }
    into.push_back(std::move(node));
  }
}

ChannelTree CTreeViewEx::SnapshotTree() const {
  ChannelTree tree;
  // Deleted entries are copied too, so that the indexes in the nodes still match.
  tree.entries = m_entries;
  for (ChannelEntry& entry : tree.entries)
    entry.hItem = nullptr;  // the snapshot may travel to another thread
  SnapshotNodes(invisibleRootItem(), tree.roots);
  return tree;
}

void CTreeViewEx::UpdateFolderImage(QTreeWidgetItem* item) {
  // An empty group keeps the pair from InsertGroupNode: closed normally, open while selected.
  if (!item || item->childCount() == 0) return;
  SetNodeImage(item, item->isExpanded() ? kImageOpenGroup : kImageClosedGroup);
}

void CTreeViewEx::BeginRename(QTreeWidgetItem* item) {
  if (!item) return;
  m_bRenameAllowed = 1;
  editItem(item, 0);
}

bool CTreeViewEx::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Every way Qt starts an editor passes here; only the one BeginRename allowed goes through.
  if (!index.isValid() || !m_bRenameAllowed) return false;
  // The permission is used up before the editor opens, so one BeginRename gives at most one
  // editor.
  m_bRenameAllowed = 0;
  return QTreeWidget::edit(index, trigger, event);
}

// A channel is edited by its bare name, not by its label, which ChannelNodeLabel builds from the
// entry and which is refreshed when the counts change.
QString CTreeViewEx::RenameText(const QTreeWidgetItem* item) const {
  if (!item) return QString();
  const int value = ItemValue(item);
  if (value >= 0 && value < static_cast<int>(m_entries.size()))
    return ToQString(m_entries[static_cast<size_t>(value)].strName);
  return item->text(0);
}

bool CTreeViewEx::EndRename(QTreeWidgetItem* item, const QString& text) {
  if (!item) return false;
  const std::string name = Trim(FromQString(text));
  if (name.empty()) return false;
  if (HasControlChars(name)) {
    WarnOnceClosed(ToQString(store_texts::NameHasControlChars()));
    return false;
  }
  const int value = ItemValue(item);
  const bool channel = value >= 0 && value < static_cast<int>(m_entries.size());
  std::string label = name;
  if (channel) {
    // The new label is tried on a copy, so a refused name leaves the stored entry untouched.
    ChannelEntry renamed = m_entries[static_cast<size_t>(value)];
    renamed.strName = name;
    label = ChannelNodeLabel(renamed);
  }
  const QTreeWidgetItem* found = FindGroup(label);
  // Finding the node itself is no clash, so confirming an unchanged name succeeds.
  if (found && found != item) {
    WarnOnceClosed(QStringLiteral("频道组\"%1\"已经存在，请重新输入！").arg(ToQString(label)));
    return false;
  }
  if (channel) m_entries[static_cast<size_t>(value)].strName = name;
  item->setText(0, ToQString(label));
  emit treeChanged();
  return true;
}

void CTreeViewEx::WarnOnceClosed(const QString& message) {
  // While the editor is still open a modal box would take its focus and end it a second time;
  // it is shown once the editor has closed.
  if (state() == QAbstractItemView::EditingState) {
    m_pendingWarning = message;
  } else {
    m_messages.Warn(this, message);
  }
}

void CTreeViewEx::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTreeWidget::closeEditor(editor, hint);
  if (m_pendingWarning.isEmpty()) return;
  const QString message = m_pendingWarning;
  // Cleared before the modal box opens, so that another closeEditor during it does not show the
  // same message again.
  m_pendingWarning.clear();
  m_messages.Warn(this, message);
}

// Compares whole labels of top-level nodes, channels as well as groups; nested nodes are not
// searched.
QTreeWidgetItem* CTreeViewEx::FindGroup(const std::string& label) const {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = topLevelItem(i);
    if (FromQString(item->text(0)) == label) return item;
  }
  return nullptr;
}

int CTreeViewEx::ItemValue(const QTreeWidgetItem* item) {
  // A null item gives -1, the same value as a group, so callers that must tell them apart check
  // for null first.
  return item ? item->data(0, kValueRole).toInt() : -1;
}

bool CTreeViewEx::IsGoneChannel(const QTreeWidgetItem* item) const {
  const int value = ItemValue(item);
  if (value < 0 || value >= static_cast<int>(m_entries.size())) return false;
  const ChannelEntry& entry = m_entries[static_cast<size_t>(value)];
  return entry.bDeleted == 0 && entry.hItem == item && entry.nGone != kChannelLive;
}

int CTreeViewEx::NodeImage(const QTreeWidgetItem* item) {
  return item ? item->data(0, kImageRole).toInt() : -1;
}

int CTreeViewEx::NodeSelectedImage(const QTreeWidgetItem* item) {
  return item ? item->data(0, kSelectedImageRole).toInt() : -1;
}

QTreeWidgetItem* CTreeViewEx::NodeOf(int index) const {
  if (index < 0 || index >= static_cast<int>(m_entries.size())) return nullptr;
  const ChannelEntry& entry = m_entries[static_cast<size_t>(index)];
  // This test must precede any use of hItem: DeleteNode frees the node but leaves the pointer in
  // the entry.
  if (entry.bDeleted != 0) return nullptr;
  return static_cast<QTreeWidgetItem*>(entry.hItem);
}

void CTreeViewEx::RelabelChannel(int index) {
  QTreeWidgetItem* item = NodeOf(index);
  if (!item) return;
  item->setText(0, ToQString(ChannelNodeLabel(m_entries[static_cast<size_t>(index)])));
}

void CTreeViewEx::UpdateChannelCounts(const CRssDoc& doc) {
  // The `::` reaches the free function that this member's name hides. It returns the indexes to
  // relabel, and RelabelChannel skips those without a live node.
  for (int index : ::UpdateChannelCounts(m_entries, doc))
    RelabelChannel(index);
}

void CTreeViewEx::SetNodeImage(QTreeWidgetItem* item, int image) {
  SetNodeImages(item, image, image);
}

void CTreeViewEx::SetNodeImages(QTreeWidgetItem* item, int image, int selectedImage) {
  if (!item) return;
  item->setData(0, kImageRole, image);
  item->setData(0, kSelectedImageRole, selectedImage);
  ApplyIcon(item);
}

void CTreeViewEx::ApplyIcon(QTreeWidgetItem* item) {
  // One icon per item: the image as its Normal mode, the selected image as its Selected mode
  // (the delegate paints that one while the node is selected).
  const int image = NodeImage(item);
  const int selected = NodeSelectedImage(item);
  const auto valid = [this](int n) {
    return n >= 0 && n < static_cast<int>(m_images.size()) &&
           !m_images[static_cast<size_t>(n)].isNull();
  };
  // One unusable image leaves the node without an icon. Nodes added before SetImages start this
  // way and get theirs when it runs.
  if (!valid(image) || !valid(selected)) {
    item->setIcon(0, QIcon());
    return;
  }
  // Nodes share one icon per pair of images: rendering pictures per node made a start with
  // thousands of channels slow.
  QIcon& icon = m_iconPairs[image * static_cast<int>(m_images.size()) + selected];
  // A pair is rendered on first use only. With 4 images the key is unique for each valid pair:
  // image 1 with selected 2 gives 6, image 2 with selected 1 gives 9.
  if (icon.isNull()) {
    const QSize size(kImageSize, kImageSize);
    icon.addPixmap(m_images[static_cast<size_t>(image)].pixmap(size), QIcon::Normal);
    icon.addPixmap(m_images[static_cast<size_t>(selected)].pixmap(size), QIcon::Selected);
  }
  item->setIcon(0, icon);
}

void CTreeViewEx::SetContextMenu(QMenu* menu) { m_contextMenu = menu; }
