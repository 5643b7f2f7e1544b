#include "views/address_combo_box.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

CAddressComboBox::CAddressComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);  // the frame appends what Enter navigates to
  setCompleter(nullptr);                 // the completion is ours
  setDuplicatesEnabled(true);
  setMaxVisibleItems(10);
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(10);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  lineEdit()->installEventFilter(this);
  connect(lineEdit(), &QLineEdit::textEdited, this, &CAddressComboBox::OnEditChange);
  connect(this, &QComboBox::activated, this,
          [this](int index) { emit urlChosen(itemText(index)); });
  ApplyLook();
}

void CAddressComboBox::AppendUrl(const QString& url) {
  const QString text = currentText();
  addItem(url);
  setEditText(text);  // adding to an empty list would otherwise show the entry
}

bool CAddressComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    m_bAutoComplete = (key == Qt::Key_Delete || key == Qt::Key_Backspace) ? 0 : 1;
  }
  return QComboBox::eventFilter(watched, event);
}

void CAddressComboBox::OnEditChange(const QString& text) {
  if (!m_bAutoComplete) return;
  QLineEdit* edit = lineEdit();
  const int n = static_cast<int>(text.size());
  const bool hadSelection = edit->hasSelectedText();
  const int selStart = hadSelection ? edit->selectionStart() : edit->cursorPosition();
  const int selEnd = hadSelection ? edit->selectionEnd() : edit->cursorPosition();

  const int found = findText(text, Qt::MatchStartsWith);  // case-insensitive prefix
  if (found >= 0) {
    setCurrentIndex(found);
    edit->setText(itemText(found));  // also when the index was current already
  } else {
    edit->setText(text);
  }
  if (selEnd < n) {
    edit->setSelection(selStart, selEnd - selStart);
  } else {
    const int length = static_cast<int>(edit->text().size());
    edit->setSelection(length, n - length);  // cursor stays at n, the filled-in rest selected
  }
}

bool CAddressComboBox::event(QEvent* event) {
  // The flat look: the frame shows while the mouse is over the box or it has the focus.
  switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      const bool result = QComboBox::event(event);
      ApplyLook();
      return result;
    }
    default:
      return QComboBox::event(event);
  }
}

void CAddressComboBox::ApplyLook() {
  setFrame(underMouse() || hasFocus() || lineEdit()->hasFocus());
}
