#pragma once

// The channel tree: groups (bold, top level) holding channels labelled "name(unread/all)". The
// view owns the channel records of the run; a channel node's item value is its record's index
// in m_entries and a group node's is -1. Records are only ever appended, so an index names the
// same record until the program ends; removing a channel only sets its bDeleted.

#include <array>
#include <string>
#include <vector>

#include <QIcon>
#include <QPoint>
#include <QTreeWidget>

#include "store/channel_entry.h"
#include "store/channel_tree.h"

class CRssDoc;
class ChannelTreeDelegate;
class MessageBox;
class QMenu;

class CTreeViewEx : public QTreeWidget {
  Q_OBJECT
 public:
  // Item data roles: the item value, and the node's image and selected image numbers.
  static constexpr int kValueRole = Qt::UserRole;
  static constexpr int kImageRole = Qt::UserRole + 1;
  static constexpr int kSelectedImageRole = Qt::UserRole + 2;
  // Node images: open group, closed group, channel, channel being updated.
  enum { kImageOpenGroup = 0, kImageClosedGroup = 1, kImageChannel = 2, kImageUpdating = 3 };
  static constexpr int kImageSize = 18;
  static constexpr int kMaxNameBytes = 127;  // a label edit takes at most this many code-page bytes

  explicit CTreeViewEx(MessageBox& messages, QWidget* parent = nullptr);
  ~CTreeViewEx() override;

  ChannelEntries m_entries;

  // The four node pictures; nodes already in the tree take them at once.
  void SetImages(const std::array<QIcon, 4>& images);

  // A group node (images 1 / 0, bold) as the last child of `parent` (null: the top level).
  QTreeWidgetItem* InsertGroupNode(const std::string& name, QTreeWidgetItem* parent);
  // A channel node (images 2 / 2) labelled from `entry`, as the last child of `parent`. Its item
  // value is the size of m_entries; entry.hItem takes the node, then a copy of entry is appended.
  QTreeWidgetItem* InsertChannelNode(ChannelEntry& entry, QTreeWidgetItem* parent);
  // Flags the records of `item` and of every channel below it deleted (and removes their data
  // files when bDeleteFiles), then removes the node with its subtree. Files that do not exist
  // are no error.
  void DeleteNode(QTreeWidgetItem* item, bool bDeleteFiles);

  // Fills the still-empty view: records are renumbered 0.. in file order, open groups are
  // expanded and take their folder image.
  void LoadTreeItems(const ChannelTree& tree);
  // The tree as config.xml holds it, built from the nodes; channel names come from the records.
  ChannelTree SaveTreeItems() const;
  // The tree with every record of the run at its own index (deleted ones named by no node), so
  // that what is worked out from it names records as the view does (the sync's steps).
  ChannelTree SnapshotTree() const;

  // A node with children shows the open folder (image and selected image 0) while expanded and
  // the closed one (1) while collapsed; a node without children keeps its images.
  void UpdateFolderImage(QTreeWidgetItem* item);
  // Starts editing the node's label; the only way a label edit begins.
  void BeginRename(QTreeWidgetItem* item);
  // Ends a label edit with the editor's text: trimmed; empty is refused silently; a name with a
  // control character, or a label equal to another top-level node's, is refused with a message. A
  // channel's record takes the name and its node shows ChannelLabel. True when the change was
  // stored.
  bool EndRename(QTreeWidgetItem* item, const QString& text);
  // The first top-level node whose label equals `label` byte for byte, or null.
  QTreeWidgetItem* FindGroup(const std::string& label) const;

  // The node's item value: the record index of a channel, -1 for a group (and for null).
  static int ItemValue(const QTreeWidgetItem* item);
  // Whether `item` is the node of a channel marked gone.
  bool IsGoneChannel(const QTreeWidgetItem* item) const;
  static int NodeImage(const QTreeWidgetItem* item);
  static int NodeSelectedImage(const QTreeWidgetItem* item);
  // The node of a live record, or null for an unknown index or a deleted record.
  QTreeWidgetItem* NodeOf(int index) const;
  // Node text = ChannelNodeLabel(m_entries[index]); nothing for an unknown or deleted record.
  void RelabelChannel(int index);
  // Gives the document's counts to every live record with its address and relabels them.
  void UpdateChannelCounts(const CRssDoc& doc);
  // Sets the node's image and its selected image.
  void SetNodeImage(QTreeWidgetItem* item, int image);

  // The channel commands' menu, shown at the pointer on a right click; null: none. Not owned.
  void SetContextMenu(QMenu* menu);

  // Dragging a channel to another group: only a channel node (one with a parent) moves, and only
  // onto a top-level node that is not its own group.
  bool CanDropOn(const QTreeWidgetItem* dragged, const QTreeWidgetItem* target) const;
  // Re-creates the channel's node as the last child of `target` (expanded) with the same label,
  // images, item value and font, points the record at it, selects it and removes the old node.
  // Returns the new node.
  QTreeWidgetItem* MoveChannel(QTreeWidgetItem* dragged, QTreeWidgetItem* target);
  // The node drop-highlighted by a drag in progress, or null.
  QTreeWidgetItem* DropTarget() const { return m_dropTarget; }

  // For the delegate: the node of a model index, and the text its label editor starts with.
  QTreeWidgetItem* ItemOf(const QModelIndex& index) const { return itemFromIndex(index); }
  QString RenameText(const QTreeWidgetItem* item) const;

 signals:
  // Every change of the current node, with the node that was current before (may be null).
  void selectionChangedFrom(QTreeWidgetItem* previous);
  // After a rename or a move by dragging.
  void treeChanged();
  void contextMenuAboutToShow();

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, int value);
  void SetNodeImages(QTreeWidgetItem* item, int image, int selectedImage);
  void ApplyIcon(QTreeWidgetItem* item);
  void ClickAt(const QPoint& pos, bool toggle);
  void LoadNodes(const std::vector<ChannelTreeNode>& nodes, const ChannelTree& tree,
                 QTreeWidgetItem* parent);
  void SaveNodes(const QTreeWidgetItem* parent, ChannelTree& tree, ChannelTreeNode* into) const;
  void SnapshotNodes(const QTreeWidgetItem* parent, std::vector<ChannelTreeNode>& into) const;
  void MarkDeleted(QTreeWidgetItem* item, bool bDeleteFiles);
  // A refused rename's message, shown once its editor has closed.
  void WarnOnceClosed(const QString& message);
  // Drag by the left button: a press on a channel arms it, moving past the start distance
  // starts it, the release drops it.
  void TrackDrag(const QPoint& pos);
  void EndDrag(const QPoint* dropAt);
  void SetDropTarget(QTreeWidgetItem* target);

  MessageBox& m_messages;
  ChannelTreeDelegate* m_delegate;
  std::array<QIcon, 4> m_images;
  std::array<QIcon, 16> m_iconPairs;  // by image * 4 + selected image, made when first needed
  QMenu* m_contextMenu = nullptr;
  int m_bRenameAllowed = 0;
  QString m_pendingWarning;               // shown once the refused editor has closed
  QTreeWidgetItem* m_dragItem = nullptr;  // the channel pressed on, while the left button is down
  QPoint m_dragStart;
  bool m_dragging = false;
  QTreeWidgetItem* m_dropTarget = nullptr;
};
