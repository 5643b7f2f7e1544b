/*
 * Edits one channel's properties: the public members are copied into the controls at the first
 * show and copied back by accept(). Each check in accept() that fails warns, puts the focus on the
 * field at fault and returns without calling QDialog::accept(), which keeps the dialog open. The
 * caller must therefore set the members, including the records and the channel's own index, before
 * showing it, and read them only after the dialog was accepted.
 */
#include "dialogs/channel_prop_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chrome/message_box.h"
#include "dialogs/dialog_fields.h"
#include "platform/code_page.h"
#include "platform/qt_text.h"
#include "platform/text.h"

CChannelPropDlg::CChannelPropDlg(MessageBox& messages, QWidget* parent)
    : QDialog(parent),
      m_messages(messages),
      m_editName(new QLineEdit(this)),
      m_editAddress(new QLineEdit(this)),
      m_comboInterval(new QComboBox(this)),
      m_editMaxItems(new QLineEdit(this)),
      m_comboEncoding(new QComboBox(this)),
      m_editUser(new QLineEdit(this)),
      m_editPassword(new QLineEdit(this)) {
  setObjectName(QStringLiteral("dialog103"));
  setWindowTitle(QStringLiteral("频道属性"));
  m_editName->setObjectName(QStringLiteral("edit1003"));
  m_editAddress->setObjectName(QStringLiteral("edit1004"));
  m_comboInterval->setObjectName(QStringLiteral("combo1014"));
  m_editMaxItems->setObjectName(QStringLiteral("edit1015"));
  m_comboEncoding->setObjectName(QStringLiteral("comboEncoding"));
  m_editUser->setObjectName(QStringLiteral("editUser"));
  m_editPassword->setObjectName(QStringLiteral("editPassword"));
  m_editPassword->setEchoMode(QLineEdit::Password);
  // The label is what the user sees and the value travels as item data, so OnInitDialog finds an
  // entry and accept() reads it without depending on the label's wording or position.
  for (const EncodingChoice& choice : kEncodingChoices)
    m_comboEncoding->addItem(QString::fromUtf8(choice.label), QString::fromUtf8(choice.value));
  dialog_fields::FillIntervalCombo(m_comboInterval);
  dialog_fields::MakeDigitsOnly(m_editMaxItems);
  m_editAddress->setMinimumWidth(300);

  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("频道名称："), m_editName);
  form->addRow(QStringLiteral("频道地址："), m_editAddress);
  form->addRow(QStringLiteral("更新间隔："), m_comboInterval);
  form->addRow(QStringLiteral("保存条目："), m_editMaxItems);
  form->addRow(QStringLiteral("编码："), m_comboEncoding);
  form->addRow(QStringLiteral("用户名："), m_editUser);
  form->addRow(QStringLiteral("密码："), m_editPassword);
  layout->addLayout(form);
  layout->addWidget(dialog_fields::MakeRule(this));
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
      ->setObjectName("button1");
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
      ->setObjectName("button2");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void CChannelPropDlg::showEvent(QShowEvent* event) {
  // Once per dialog: filling the controls again at a later show would overwrite what the user has
  // typed.
  if (!m_bInitialised) OnInitDialog();
  QDialog::showEvent(event);
}

void CChannelPropDlg::OnInitDialog() {
  m_bInitialised = true;
  m_editName->setText(ToQString(m_strName));
  m_editAddress->setText(ToQString(m_strAddress));
  m_editMaxItems->setText(QString::number(m_nMaxItems));
  m_comboInterval->setCurrentIndex(dialog_fields::IntervalPosition(m_nInterval));
  const int encoding = m_comboEncoding->findData(QString::fromStdString(m_strEncoding));
  // An encoding that is not in the list gives -1 from findData and falls back to the first entry,
  // which accept() then stores.
  m_comboEncoding->setCurrentIndex(encoding < 0 ? 0 : encoding);
  m_editUser->setText(ToQString(m_strUser));
  m_editUser->setPlaceholderText(QStringLiteral("服务器要求登录时填写"));
  // The stored password is not shown; the hint below says that an empty field leaves it alone, and
  // appears only when the channel has a user already.
  m_editPassword->clear();
  m_editPassword->setPlaceholderText(
      m_strUser.empty() ? QString() : QStringLiteral("不填写则不改变已保存的密码"));
  m_editName->setFocus();
}

// Compares exact strings, so the address has to be in its normalized form. Without records nothing
// counts as a duplicate.
const ChannelEntry* CChannelPropDlg::OtherChannelOf(const std::string& address) const {
  if (!m_pEntries) return nullptr;
  for (size_t i = 0; i < m_pEntries->size(); ++i) {
    const ChannelEntry& entry = (*m_pEntries)[i];
    // The channel's own index is skipped, or pressing OK with an unchanged address would be
    // refused. With m_nEntry at -1 no record is skipped. Records marked deleted do not block their
    // address.
    if (static_cast<int>(i) != m_nEntry && entry.bDeleted == 0 && entry.strLink == address)
      return &entry;
  }
  return nullptr;
}

void CChannelPropDlg::accept() {
  // The limit is read first, as the controls are exchanged in that order.
  if (!dialog_fields::ExchangeItemLimit(m_editMaxItems, m_nMaxItems, m_messages, this)) return;
  const std::string name = FromQString(m_editName->text());
  const std::string typed = FromQString(m_editAddress->text());
  // The name is tested untrimmed, so one made of spaces passes here, while an address of spaces is
  // refused below.
  if (name.empty()) {
    dialog_fields::Refuse(m_messages, this, QStringLiteral("请输入频道名称。"), m_editName);
    return;
  }
  if (dialog_fields::RefuseControlChars(name, m_messages, this, m_editName)) return;
  if (Trim(typed).empty()) {
    dialog_fields::Refuse(m_messages, this, QStringLiteral("请输入频道地址。"), m_editAddress);
    return;
  }
  std::string address;
  bool movedCredentials = false;
  if (!dialog_fields::TakeTypedAddress(typed, m_messages, this, m_editAddress, m_editUser,
                                       m_editPassword, address, movedCredentials))
    return;
  // Read only after TakeTypedAddress, which may just have filled this field from credentials
  // written into the address.
  const std::string user = Trim(FromQString(m_editUser->text()));
  if (dialog_fields::RefuseControlChars(user, m_messages, this, m_editUser)) return;
  // Looks for the normalized address, not the typed text, so another spelling of a subscribed
  // address is caught too.
  if (const ChannelEntry* other = OtherChannelOf(address)) {
    dialog_fields::Refuse(
        m_messages, this,
        QStringLiteral("此地址对应频道\"%1\"已经存在，请重新输入！").arg(ToQString(other->strName)),
        m_editAddress);
    return;
  }
  // The members from here on change only once every check has passed. The item limit is the
  // exception: ExchangeItemLimit has stored it already, even when a later check refused the rest.
  m_strName = name;
  m_strAddress = address;
  m_strUser = user;
  // The password is kept as UTF-8, while the name and user went through FromQString into the code
  // page.
  m_strPassword = m_editPassword->text().toStdString();
  // Tells the caller whether to replace the saved password; an empty field means it stays.
  m_bPasswordGiven = !m_editPassword->text().isEmpty();
  m_nInterval = dialog_fields::IntervalMinutes(m_comboInterval->currentIndex());
  m_strEncoding = m_comboEncoding->currentData().toString().toStdString();
  QDialog::accept();
}
