// The channel tree's mouse: clicks that select and toggle, the context menu, and moving a
// channel to another group by dragging it.

#include "views/tree_view_ex.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

// Selects the node under `pos` and, when `toggle`, opens or closes it if it has children.
void CTreeViewEx::ClickAt(const QPoint& pos, bool toggle) {
  QTreeWidgetItem* item = itemAt(pos);
  if (item) setCurrentItem(item);
  if (toggle && item && item->childCount() > 0) {
    item->setExpanded(!item->isExpanded());
    UpdateFolderImage(item);
  }
}

void CTreeViewEx::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // Consumed: Qt's own press handling would expand by the button, start an edit on a second
    // click or select by dragging; a press anywhere on a group's line toggles it exactly once.
    setFocus(Qt::MouseFocusReason);
    ClickAt(pos, true);
    QTreeWidgetItem* item = itemAt(pos);
    m_dragItem = item && item->parent() && ItemValue(item) >= 0 ? item : nullptr;
    m_dragStart = pos;
    m_dragging = false;
    event->accept();
    return;
  }
  if (event->button() == Qt::RightButton) {
    // Selects the node; the context menu event that follows shows the menu.
    setFocus(Qt::MouseFocusReason);
    ClickAt(pos, false);
    event->accept();
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

void CTreeViewEx::mouseDoubleClickEvent(QMouseEvent* event) {
  // The press before it has toggled already; the second press of a double click does nothing.
  event->accept();
}

void CTreeViewEx::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) {
    if (m_dragItem) TrackDrag(event->position().toPoint());
    event->accept();
    return;
  }
  QTreeWidget::mouseMoveEvent(event);
}

void CTreeViewEx::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint pos = event->position().toPoint();
    EndDrag(m_dragging ? &pos : nullptr);
    event->accept();
    return;
  }
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QTreeWidget::mouseReleaseEvent(event);
}

void CTreeViewEx::keyPressEvent(QKeyEvent* event) {
  if (m_dragging && event->key() == Qt::Key_Escape) {
    EndDrag(nullptr);
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void CTreeViewEx::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() != QContextMenuEvent::Mouse || !m_contextMenu) {
    event->ignore();
    return;
  }
  event->accept();
  emit contextMenuAboutToShow();
  m_contextMenu->exec(QCursor::pos());
}

void CTreeViewEx::focusInEvent(QFocusEvent* event) {
  // Not QAbstractItemView's: it makes the first node current when the tree takes the focus
  // without a current node, which would read as a selection the user never made.
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();  // the selection's colours depend on the focus
}

void CTreeViewEx::focusOutEvent(QFocusEvent* event) {
  QTreeWidget::focusOutEvent(event);
  viewport()->update();
}

bool CTreeViewEx::CanDropOn(const QTreeWidgetItem* dragged, const QTreeWidgetItem* target) const {
  if (!dragged || !target || !dragged->parent() || ItemValue(dragged) < 0) return false;
  if (ItemValue(target) != -1) return false;  // any group, at any depth
  if (target == dragged->parent()) return false;
  for (const QTreeWidgetItem* p = target; p; p = p->parent()) {
    if (p == dragged) return false;
  }
  return true;
}

QTreeWidgetItem* CTreeViewEx::MoveChannel(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
  if (!CanDropOn(dragged, target)) return nullptr;
  if (dragged == m_dragItem) EndDrag(nullptr);
  // A channel node has no children, so the copy is the node itself: label, images, value, font.
  QTreeWidgetItem* moved = dragged->clone();
  target->addChild(moved);
  target->setExpanded(true);
  UpdateFolderImage(target);  // the picture follows: a closed group opened by the drop
  const int value = ItemValue(moved);
  if (value < static_cast<int>(m_entries.size()))
    m_entries[static_cast<size_t>(value)].hItem = moved;
  // Selected before the old node goes, so the selection moves once, from the old node.
  setCurrentItem(moved);
  delete dragged;
  emit treeChanged();
  return moved;
}

void CTreeViewEx::TrackDrag(const QPoint& pos) {
  if (!m_dragging) {
    if ((pos - m_dragStart).manhattanLength() < QApplication::startDragDistance()) return;
    m_dragging = true;
  }
  QTreeWidgetItem* target = itemAt(pos);
  if (CanDropOn(m_dragItem, target)) {
    SetDropTarget(target);
    viewport()->setCursor(Qt::ArrowCursor);
    return;
  }
  SetDropTarget(nullptr);
  const bool overChannel = target && ItemValue(target) >= 0;
  viewport()->setCursor(overChannel ? Qt::ForbiddenCursor : Qt::ArrowCursor);
}

void CTreeViewEx::EndDrag(const QPoint* dropAt) {
  QTreeWidgetItem* dragged = m_dragItem;
  const bool dragging = m_dragging;
  m_dragItem = nullptr;
  m_dragging = false;
  SetDropTarget(nullptr);
  viewport()->unsetCursor();
  if (!dragging || !dropAt) return;
  QTreeWidgetItem* target = itemAt(*dropAt);
  if (CanDropOn(dragged, target)) MoveChannel(dragged, target);
}

void CTreeViewEx::SetDropTarget(QTreeWidgetItem* target) {
  if (target == m_dropTarget) return;
  m_dropTarget = target;
  viewport()->update();
}
