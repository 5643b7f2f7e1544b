/*
 * Collects a sync account and its passwords, and can try them against the server before they are
 * accepted. ReadFields is the one path from the controls to a SyncAccount and SyncSecrets, used by
 * both accept and the connection test, so the test and OK apply the same rules. The test runs on
 * its own thread with copies of the values and reports through a shared TestResult, which
 * ShowTestResult displays back on the dialog's thread. Only accept changes m_account and
 * m_secrets.
 */
#include "dialogs/sync_account_dlg.h"

#include <utility>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "chrome/message_box.h"
#include "dialogs/dialog_fields.h"
#include "platform/code_page.h"
#include "platform/qt_text.h"
#include "sync/ttrss_service.h"

namespace {

QLineEdit* MakeEdit(const char* name, QWidget* parent, bool secret = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  if (secret) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

// For addresses and user names, where spaces around the text are dropped. Passwords are read
// without it, because a space may be part of them.
std::string Utf8(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

// The test's result, handed from its thread to the dialog when the thread ends.
struct TestResult {
  // Empty means success; info is requested only after a login without error, so it means something
  // only then.
  std::string error;
  ServerInfo info;
};

}  // namespace

CSyncAccountDlg::CSyncAccountDlg(MessageBox& messages, ServiceFactory factory, QWidget* parent)
    : QDialog(parent),
      m_messages(messages),
      m_factory(std::move(factory)),
      m_editServer(MakeEdit("editServer", this)),
      m_editUser(MakeEdit("editUser", this)),
      m_editPassword(MakeEdit("editPassword", this, true)),
      m_checkInsecure(new QCheckBox(QStringLiteral("允许不加密的连接"), this)),
      m_groupHttp(new QGroupBox(QStringLiteral("需要HTTP认证"), this)),
      m_editHttpUser(MakeEdit("editHttpUser", this)),
      m_editHttpPassword(MakeEdit("editHttpPassword", this, true)),
      m_buttonTest(new QPushButton(QStringLiteral("测试连接"), this)),
      m_labelResult(new QLabel(this)) {
  // Filling in a default here lets the test call the factory without checking for an empty one.
  if (!m_factory) {
    m_factory = [](const SyncAccount& account, const SyncSecrets& secrets) {
      return std::unique_ptr<SyncService>(TtRssService::Open(account, secrets));
    };
  }
  setObjectName(QStringLiteral("dialogSyncAccount"));
  setWindowTitle(QStringLiteral("同步账户"));
  m_editServer->setPlaceholderText(QStringLiteral("https://rss.example.com/tt-rss/"));
  m_checkInsecure->setObjectName(QStringLiteral("checkInsecure"));
  m_checkInsecure->setToolTip(QStringLiteral("用 http:// 连接其他计算机时，密码以明文传送"));
  m_groupHttp->setObjectName(QStringLiteral("groupHttp"));
  // Qt disables the fields inside a checkable group box while it is off. They keep their text, but
  // ReadFields ignores it.
  m_groupHttp->setCheckable(true);
  m_groupHttp->setChecked(false);
  m_buttonTest->setObjectName(QStringLiteral("buttonTest"));
  m_labelResult->setObjectName(QStringLiteral("labelResult"));
  m_labelResult->setWordWrap(true);
  // Room for a long version or error text without the dialog changing its size.
  m_labelResult->setMinimumHeight(m_labelResult->fontMetrics().lineSpacing() * 3);
  m_labelResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      QStringLiteral("与 Tiny Tiny RSS 服务器同步订阅和已读标记。服务器地址是 Tiny Tiny RSS "
                     "所在的文件夹；需要在它的“偏好设置”中启用API。"),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("服务器地址："), m_editServer);
  form->addRow(QStringLiteral("用户名："), m_editUser);
  form->addRow(QStringLiteral("密码："), m_editPassword);
  layout->addLayout(form);
  layout->addWidget(m_checkInsecure);
  auto* httpForm = new QFormLayout(m_groupHttp);
  httpForm->addRow(QStringLiteral("用户名："), m_editHttpUser);
  httpForm->addRow(QStringLiteral("密码："), m_editHttpPassword);
  layout->addWidget(m_groupHttp);
  auto* testRow = new QHBoxLayout;
  testRow->addWidget(m_buttonTest);
  testRow->addStretch(1);
  layout->addLayout(testRow);
  layout->addWidget(m_labelResult);
  layout->addWidget(dialog_fields::MakeRule(this));
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
      ->setObjectName("buttonOk");
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
      ->setObjectName("buttonCancel");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_buttonTest, &QPushButton::clicked, this, &CSyncAccountDlg::OnTestConnection);
  layout->addWidget(buttons);
  setMinimumWidth(460);
  m_editServer->setFocus();
}

// A test still running when the dialog goes ends on its own: its thread holds only copies.
CSyncAccountDlg::~CSyncAccountDlg() = default;

void CSyncAccountDlg::SetAccount(const SyncAccount& account, const SyncSecrets& secrets) {
  m_editServer->setText(QString::fromStdString(account.serverUrl));
  m_editUser->setText(QString::fromStdString(account.user));
  m_editPassword->setText(QString::fromStdString(secrets.password));
  m_checkInsecure->setChecked(account.allowInsecure);
  // The box has no stored flag of its own: a non-empty HTTP user name is what marks HTTP
  // authentication as wanted.
  m_groupHttp->setChecked(!account.httpUser.empty());
  m_editHttpUser->setText(QString::fromStdString(account.httpUser));
  m_editHttpPassword->setText(QString::fromStdString(secrets.httpPassword));
}

// Checks run in a fixed order and stop at the first failure, so one message appears at a time. By
// then the output arguments may be partly filled; callers therefore pass local objects and use
// them only after true.
bool CSyncAccountDlg::ReadFields(SyncAccount& account, SyncSecrets& secrets) {
  // Messages come in the program's code page, as the two server checks return them, and ToQString
  // converts them for display. That is why the UTF-8 literals below pass through Utf8ToAnsi first.
  auto refuse = [this](const std::string& codePage, QWidget* field) {
    dialog_fields::Refuse(m_messages, this, ToQString(codePage), field);
    return false;
  };
  std::string error = NormalizeServerUrl(Utf8(m_editServer), account.serverUrl);
  if (!error.empty()) return refuse(error, m_editServer);
  account.allowInsecure = m_checkInsecure->isChecked();
  // Has to follow NormalizeServerUrl, since it judges the address that call wrote into the
  // account. The focus goes to the checkbox, the control that can permit an unencrypted
  // connection.
  error = CheckServerTransport(account.serverUrl, account.allowInsecure);
  if (!error.empty()) return refuse(error, m_checkInsecure);
  account.user = Utf8(m_editUser);
  if (account.user.empty()) return refuse(Utf8ToAnsi("请填写用户名。", true), m_editUser);
  secrets.password = m_editPassword->text().toStdString();
  if (secrets.password.empty()) return refuse(Utf8ToAnsi("请填写密码。", true), m_editPassword);
  // Cleared first so that an unchecked box yields no HTTP credentials, whatever the caller's
  // objects or the disabled fields contain.
  account.httpUser.clear();
  secrets.httpPassword.clear();
  if (m_groupHttp->isChecked()) {
    account.httpUser = Utf8(m_editHttpUser);
    if (account.httpUser.empty())
      return refuse(Utf8ToAnsi("请填写HTTP认证的用户名。", true), m_editHttpUser);
    secrets.httpPassword = m_editHttpPassword->text().toStdString();
    if (secrets.httpPassword.empty())
      return refuse(Utf8ToAnsi("请填写HTTP认证的密码。", true), m_editHttpPassword);
  }
  return true;
}

void CSyncAccountDlg::OnTestConnection() {
  SyncAccount account;
  SyncSecrets secrets;
  if (!ReadFields(account, secrets)) return;
  // Stays disabled until ShowTestResult, so one dialog has at most one test running.
  m_buttonTest->setEnabled(false);
  m_labelResult->setText(QStringLiteral("正在连接……"));
  // Owned jointly by the thread's function and the finished handler. The thread writes it and the
  // dialog reads it only after the thread has finished, so it needs no lock.
  auto result = std::make_shared<TestResult>();
  ServiceFactory factory = m_factory;
  // The captures are copies and leave out this, because the dialog may be destroyed while the test
  // runs. The service is made, used and destroyed on the new thread.
  QThread* thread = QThread::create([result, factory, account, secrets] {
    std::unique_ptr<SyncService> service = factory(account, secrets);
    result->error = service->Login();
    if (result->error.empty()) result->error = service->GetServerInfo(result->info);
  });
  // Delivered on this thread once the test has ended; gone with the dialog if it went first.
  connect(thread, &QThread::finished, this,
          [this, result] { ShowTestResult(result->error, result->info); });
  // The thread has no parent, so it must delete itself; this connection does not depend on the
  // dialog still being there.
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

void CSyncAccountDlg::ShowTestResult(const std::string& error, const ServerInfo& info) {
  m_buttonTest->setEnabled(true);
  if (error.empty()) {
    m_labelResult->setText(QStringLiteral("连接成功：Tiny Tiny RSS %1，API 级别 %2")
                               .arg(QString::fromStdString(info.version))
                               .arg(info.apiLevel));
  } else {
    m_labelResult->setText(QStringLiteral("连接失败：") + ToQString(error));
  }
  // Emitted last, so a listener finds the label and the button already updated.
  emit connectionTested();
}

void CSyncAccountDlg::accept() {
  SyncAccount account;
  SyncSecrets secrets;
  if (!ReadFields(account, secrets)) return;
  // Reached only with checked values; after a refusal the members keep what they held before.
  m_account = std::move(account);
  m_secrets = std::move(secrets);
  QDialog::accept();
}
