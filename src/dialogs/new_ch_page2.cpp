/*
 * Lets the user name the new channel and choose its group, update interval and item limit. The
 * members carry the values between the pages: OnSetActive puts them into the controls, and
 * ReadControls takes the name, limit and group back when the user leaves in either direction. A
 * value that is refused keeps the page open. The group box offers the labels supplied by the
 * callback and also accepts a new name.
 */
#include "dialogs/new_ch_page2.h"

#include <utility>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "chrome/message_box.h"
#include "dialogs/dialog_fields.h"
#include "platform/qt_text.h"

CNewChPage2::CNewChPage2(MessageBox& messages, std::function<QStringList()> topLevelLabels,
                         QWidget* parent)
    : QWizardPage(parent),
      m_messages(messages),
      m_topLevelLabels(std::move(topLevelLabels)),
      m_editName(new QLineEdit(this)),
      m_comboGroup(new QComboBox(this)),
      m_comboInterval(new QComboBox(this)),
      m_editMaxItems(new QLineEdit(this)),
      m_labelAddress(new QLabel(this)) {
  setObjectName(QStringLiteral("page105"));
  m_editName->setObjectName(QStringLiteral("edit1003"));
  m_comboGroup->setObjectName(QStringLiteral("combo1018"));
  m_comboInterval->setObjectName(QStringLiteral("combo1014"));
  m_editMaxItems->setObjectName(QStringLiteral("edit1015"));
  m_labelAddress->setObjectName(QStringLiteral("labelAddress"));
  m_labelAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_labelAddress->setWordWrap(true);
  // A group that does not exist yet may be typed; the list keeps the tree's order.
  m_comboGroup->setEditable(true);
  // Pressing Return in the box must not add the typed text to the list, which holds only labels
  // from the callback.
  m_comboGroup->setInsertPolicy(QComboBox::NoInsert);
  dialog_fields::FillIntervalCombo(m_comboInterval);
  dialog_fields::MakeDigitsOnly(m_editMaxItems);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      dialog_fields::MakePicture(QStringLiteral(":/icons/wizard_header.svg"), 427, 60, this));
  layout->addSpacing(12);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("频道地址："), m_labelAddress);
  form->addRow(QStringLiteral("频道名称："), m_editName);
  form->addRow(QStringLiteral("频道组："), m_comboGroup);
  form->addRow(QStringLiteral("更新间隔："), m_comboInterval);
  form->addRow(QStringLiteral("保存条目："), m_editMaxItems);
  layout->addLayout(form);
  layout->addStretch(1);
}

void CNewChPage2::OnSetActive() {
  m_labelAddress->setText(ToQString(m_strAddress));
  // An interval outside the list shows as the one-hour entry.
  m_comboInterval->setCurrentIndex(dialog_fields::IntervalPosition(m_nInterval));
  // The first showing puts the members into the controls before the list is filled, as a
  // dialog's initialisation would; every later one after.
  const bool first = !m_bShown;
  m_bShown = true;
  if (first) ShowMembers();
  FillGroupList();
  // On the first showing the list was still empty when ShowMembers ran, so the default group has
  // to be picked here.
  if (m_strGroup.empty() && m_comboGroup->count() > 0) m_comboGroup->setCurrentIndex(0);
  if (!first) ShowMembers();
}

void CNewChPage2::FillGroupList() {
  // Adding an item to an empty combo box makes it current and replaces the edit text, so the text
  // is saved here and put back after the loop.
  const QString editText = m_comboGroup->currentText();
  // An unset callback counts as an empty list; the user can still type a group.
  for (const QString& label : m_topLevelLabels ? m_topLevelLabels() : QStringList()) {
    // The list is kept between showings and only missing labels are added. Case matters here, so
    // "News" and "news" are two entries.
    if (m_comboGroup->findText(label, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
      m_comboGroup->addItem(label);
  }
  m_comboGroup->setEditText(editText);
}

void CNewChPage2::ShowMembers() {
  m_editName->setText(ToQString(m_strName));
  m_editMaxItems->setText(QString::number(m_nMaxItems));
  const QString group = ToQString(m_strGroup);
  for (int i = 0; i < m_comboGroup->count(); ++i) {
    // The first label that begins with the group is selected, whatever its case. An empty group is
    // a prefix of any label and so selects the first entry.
    if (m_comboGroup->itemText(i).startsWith(group, Qt::CaseInsensitive)) {
      m_comboGroup->setCurrentIndex(i);
      return;
    }
  }
  // Reached when no label matches, as with a newly typed group, which is shown as plain text.
  m_comboGroup->setEditText(group);
}

bool CNewChPage2::ReadControls() {
  // Stored before it is checked, so after a refusal m_strName already holds the rejected text.
  // Returning false is what stops the wizard from using it.
  m_strName = FromQString(m_editName->text());
  if (dialog_fields::RefuseControlChars(m_strName, m_messages, this, m_editName)) return false;
  if (!dialog_fields::ExchangeItemLimit(m_editMaxItems, m_nMaxItems, m_messages, this))
    return false;
  m_strGroup = FromQString(m_comboGroup->currentText());
  // The combo box is passed as the field, so it gets the focus but no selection.
  if (dialog_fields::RefuseControlChars(m_strGroup, m_messages, this, m_comboGroup)) return false;
  return true;
}

// Going back also needs valid values, because they are stored for the next showing.
bool CNewChPage2::OnWizardBack() { return ReadControls(); }

bool CNewChPage2::OnWizardFinish() {
  if (!ReadControls()) return false;
  // Converts the list position into minutes: position 0 gives 15, and no selection gives 60.
  m_nInterval = dialog_fields::IntervalMinutes(m_comboInterval->currentIndex());
  return true;
}
