#pragma once

// "同步账户": the sync account's server address (the tt-rss folder), user and password, with
// "允许不加密的连接" and "需要HTTP认证" (its own user and password). 测试连接 logs in on a thread
// of its own and shows the server's version and API level, or its error. OK closes only with
// an address that is http(s) (plain http to another machine only when allowed), a user and a
// password; the caller keeps the account (SaveSyncAccount) and its passwords (the secret store).

#include <functional>
#include <memory>
#include <string>

#include <QDialog>

#include "sync/sync_account.h"
#include "sync/sync_service.h"

class MessageBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CSyncAccountDlg : public QDialog {
  Q_OBJECT
 public:
  // Makes the service 测试连接 talks to; it runs on the test's own thread.
  using ServiceFactory =
      std::function<std::unique_ptr<SyncService>(const SyncAccount&, const SyncSecrets&)>;

  // Without a factory, Tiny Tiny RSS over libcurl.
  CSyncAccountDlg(MessageBox& messages, ServiceFactory factory = nullptr,
                  QWidget* parent = nullptr);
  ~CSyncAccountDlg() override;

  // The fields, filled from an account the program keeps.
  void SetAccount(const SyncAccount& account, const SyncSecrets& secrets);

  void accept() override;

  // After OK: what was entered (texts UTF-8).
  SyncAccount m_account;
  SyncSecrets m_secrets;

 signals:
  // The result of 测试连接 is shown.
  void connectionTested();

 private:
  // Reads and checks the fields into `account` and `secrets`; refuses (with the focus on the
  // field) and returns false when they will not do.
  bool ReadFields(SyncAccount& account, SyncSecrets& secrets);
  void OnTestConnection();
  void ShowTestResult(const std::string& error, const ServerInfo& info);

  MessageBox& m_messages;
  ServiceFactory m_factory;
  QLineEdit* m_editServer;
  QLineEdit* m_editUser;
  QLineEdit* m_editPassword;
  QCheckBox* m_checkInsecure;
  QGroupBox* m_groupHttp;
  QLineEdit* m_editHttpUser;
  QLineEdit* m_editHttpPassword;
  QPushButton* m_buttonTest;
  QLabel* m_labelResult;
};
