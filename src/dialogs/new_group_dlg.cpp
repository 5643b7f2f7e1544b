/*
 * Asks for a group name and lets OK close the dialog only once the name passes the checks in
 * accept. The constructor builds the window and joins the button box to accept and reject; accept
 * trims the text into m_strName, tests it, and either refuses and stays open or ends the dialog.
 */
#include "dialogs/new_group_dlg.h"

#include <utility>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chrome/message_box.h"
#include "dialogs/dialog_fields.h"
#include "platform/qt_text.h"
#include "platform/text.h"

CNewGroupDlg::CNewGroupDlg(MessageBox& messages,
                           std::function<bool(const std::string&)> isTopLevelLabel, QWidget* parent)
    : QDialog(parent),
      m_messages(messages),
      m_isTopLevelLabel(std::move(isTopLevelLabel)),
      m_editName(new QLineEdit(this)) {
  setObjectName(QStringLiteral("dialog102"));
  setWindowTitle(QStringLiteral("新建频道组"));
  m_editName->setObjectName(QStringLiteral("edit1001"));

  auto* layout = new QVBoxLayout(this);
  // Without side and top margins the banner reaches the window's edges; the body layout below
  // brings its own 11 pixels.
  layout->setContentsMargins(0, 0, 0, 11);
  layout->addWidget(
      dialog_fields::MakePicture(QStringLiteral(":/icons/group_banner.svg"), 380, 60, this));
  auto* body = new QVBoxLayout;
  body->setContentsMargins(11, 11, 11, 0);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("频道组名："), this));
  row->addWidget(m_editName, 1);
  body->addLayout(row);
  body->addSpacing(8);
  body->addWidget(dialog_fields::MakeRule(this));
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
      ->setObjectName("button1");
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
      ->setObjectName("button2");
  // QDialog::accept is virtual, so OK runs this class's override and its checks.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  body->addWidget(buttons);
  layout->addLayout(body);
  m_editName->setFocus();
}

void CNewGroupDlg::accept() {
  // Assigned before the checks, so after a refusal followed by Cancel it still holds the rejected
  // name; read it only when the dialog was accepted.
  m_strName = Trim(FromQString(m_editName->text()));
  if (m_strName.empty()) {
    dialog_fields::Refuse(m_messages, this, QStringLiteral("频道组名不能为空，请重新输入！"),
                          m_editName);
    return;
  }
  if (dialog_fields::RefuseControlChars(m_strName, m_messages, this, m_editName)) return;
  // An empty callback skips the duplicate test.
  if (m_isTopLevelLabel && m_isTopLevelLabel(m_strName)) {
    dialog_fields::Refuse(
        m_messages, this,
        QStringLiteral("频道组\"%1\"已经存在，请重新输入！").arg(ToQString(m_strName)), m_editName);
    return;
  }
  QDialog::accept();
}
