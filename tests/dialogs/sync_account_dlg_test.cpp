// "同步账户": what it refuses and where the focus goes, what it hands back, and 测试连接 against
// a stand-in service (the real server is the sync tests' business).

#include <atomic>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "dialog_test_support.h"
#include "dialogs/sync_account_dlg.h"
#include "platform/qt_text.h"

namespace {

// Answers 测试连接 as it is told, and remembers what it was given.
class StandInService : public SyncService {
 public:
  // The account and secrets are copied out during construction, so the test can still read them
  // once the dialog has let the service go. Both pointers must therefore outlive every call of the
  // factory that builds this object.
  StandInService(std::string error, SyncAccount* seen, SyncSecrets* seenSecrets,
                 const SyncAccount& account, const SyncSecrets& secrets)
      : error_(std::move(error)) {
    *seen = account;
    *seenSecrets = secrets;
  }
  // An empty string means success; any other text is the message the dialog is expected to show
  // after 连接失败：.
  std::string Login() override { return error_; }
  // The version and level set here reappear word for word in the "logged in" row, so the two
  // places have to change together.
  std::string GetServerInfo(ServerInfo& info) override {
    info.version = "21.0 (Debian)";
    info.apiLevel = 15;
    return "";
  }
  // From here on the overrides only make the class concrete: they report success or zero and leave
  // their output arguments untouched.
  std::string GetTree(RemoteTree&) override { return ""; }
  std::string GetArticlesSince(int, long long, std::vector<RemoteArticle>&) override { return ""; }
  std::string GetUnreadArticles(int, std::vector<RemoteArticleRef>&) override { return ""; }
  std::string GetRecentlyRead(long long, std::vector<RemoteArticleRef>&) override { return ""; }
  std::string HasArticlesAfter(int, long long, bool&) override { return ""; }
  std::string SetRead(const std::vector<long long>&, bool) override { return ""; }
  std::string MarkFeedRead(int) override { return ""; }
  std::string Subscribe(const std::string&, int, const FeedLogin&, int&, std::string&) override {
    return "";
  }
  std::string Unsubscribe(int) override { return ""; }
  int RequestCount() const override { return 0; }

 private:
  std::string error_;
};

}  // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data supplies
// the rows for the slot it is named after, which then runs once per row.
class SyncAccountDlgTest : public QObject {
  Q_OBJECT

 private:
  // Filled by position in the tests' brace lists, so the order of members matters: two swapped
  // strings would still compile and land in the wrong widgets.
  struct Fields {
    QString server, user, password;
    bool insecure = false;
    bool http = false;
    QString httpUser, httpPassword;
  };
  // Goes through the widgets by object name, as typing would, so the dialog's own reading of its
  // fields is tested too. Renaming a widget in the dialog breaks these lookups.
  static void Fill(CSyncAccountDlg& dlg, const Fields& f) {
    Child<QLineEdit>(dlg, "editServer")->setText(f.server);
    Child<QLineEdit>(dlg, "editUser")->setText(f.user);
    Child<QLineEdit>(dlg, "editPassword")->setText(f.password);
    Child<QCheckBox>(dlg, "checkInsecure")->setChecked(f.insecure);
    Child<QGroupBox>(dlg, "groupHttp")->setChecked(f.http);
    Child<QLineEdit>(dlg, "editHttpUser")->setText(f.httpUser);
    Child<QLineEdit>(dlg, "editHttpPassword")->setText(f.httpPassword);
  }

 private slots:
  // A row with a message expects a refusal and uses the focus column; a row without one expects
  // acceptance and uses the url column. The column that does not apply stays empty.
  void okChecksTheFields_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("insecure");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("http");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("url");
    QTest::newRow("no address") << "" << false << "u"
                                << "p" << false << QStringLiteral("请填写服务器地址。")
                                << "editServer"
                                << "";
    QTest::newRow("not http") << "ftp://h/" << false << "u"
                              << "p" << false
                              << QStringLiteral("服务器地址必须以 http:// 或 https:// 开头。")
                              << "editServer"
                              << "";
    // The address itself is well formed, so the focus is expected on the checkbox that would
    // permit it, not on the address field.
    QTest::newRow("plain http elsewhere")
        << "http://rss.example.org/tt-rss" << false << "u"
        << "p" << false
        << QStringLiteral(
               "服务器地址是不加密的 http:// 地址，密码会以明文传送。请改用 "
               "https://，或允许不加密的连接（对话框中的“允许不加密的连接”，命令行的 "
               "--insecure）。")
        << "checkInsecure"
        << "";
    // The same address as the row before, accepted only because the box is ticked. It also gains
    // the closing slash.
    QTest::newRow("plain http allowed") << "http://rss.example.org/tt-rss" << true << "u"
                                        << "p" << false << ""
                                        << ""
                                        << "http://rss.example.org/tt-rss/";
    // A loopback address passes over plain http without the box being ticked, and one that already
    // ends in a slash does not get a second.
    QTest::newRow("plain http here") << "http://127.0.0.1/tt-rss/" << false << "u"
                                     << "p" << false << ""
                                     << ""
                                     << "http://127.0.0.1/tt-rss/";
    QTest::newRow("bare host") << " rss.example.org/tt-rss " << false << "u"
                               << "p" << false << ""
                               << ""
                               << "https://rss.example.org/tt-rss/";
    // A single blank counts as no user name, so the check has to come after trimming.
    QTest::newRow("no user") << "https://h/" << false << " "
                             << "p" << false << QStringLiteral("请填写用户名。") << "editUser"
                             << "";
    QTest::newRow("no password") << "https://h/" << false << "u"
                                 << "" << false << QStringLiteral("请填写密码。") << "editPassword"
                                 << "";
    // Ticking the group makes its user name compulsory; okChecksTheFields leaves both HTTP fields
    // empty in every row.
    QTest::newRow("http auth without its user")
        << "https://h/" << false << "u"
        << "p" << true << QStringLiteral("请填写HTTP认证的用户名。") << "editHttpUser"
        << "";
  }
  void okChecksTheFields() {
    QFETCH(QString, server);
    QFETCH(bool, insecure);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, http);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(QString, url);
    RecordingMessageBox messages;
    CSyncAccountDlg dlg(messages);
    dlg.show();
    // The refusal branch asks for visibility and keyboard focus, which mean nothing for a dialog
    // that was never shown.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Fill(dlg, {server, user, password, insecure, http, "", ""});
    dlg.accept();
    if (message.isEmpty()) {
      QVERIFY(messages.texts.isEmpty());
      QCOMPARE(dlg.result(), int(QDialog::Accepted));
      QCOMPARE(QString::fromStdString(dlg.m_account.serverUrl), url);
      QCOMPARE(dlg.m_account.allowInsecure, insecure);
      // The user name is expected without outer blanks, but the password exactly as typed, since
      // blanks may belong to it.
      QCOMPARE(QString::fromStdString(dlg.m_account.user), user.trimmed());
      QCOMPARE(QString::fromStdString(dlg.m_secrets.password), password);
      return;
    }
    // Comparing the whole list also proves that just one box appeared: checking stops at the first
    // fault.
    QCOMPARE(messages.texts, QStringList{message});
    QVERIFY(dlg.isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
  }

  void httpAuthenticationTravelsWithTheAccount() {
    RecordingMessageBox messages;
    CSyncAccountDlg dlg(messages);
    // The non-ASCII user name shows that the text survives the way from QString to std::string and
    // back.
    Fill(dlg, {"https://h/tt-rss/", "阿明", "p1", false, true, "gate", "p2"});
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromStdString(dlg.m_account.httpUser), QStringLiteral("gate"));
    QCOMPARE(QString::fromStdString(dlg.m_secrets.httpPassword), QStringLiteral("p2"));
    QCOMPARE(QString::fromStdString(dlg.m_account.user), QStringLiteral("阿明"));
    // The passwords are never shown.
    QCOMPARE(Child<QLineEdit>(dlg, "editPassword")->echoMode(), QLineEdit::Password);
    QCOMPARE(Child<QLineEdit>(dlg, "editHttpPassword")->echoMode(), QLineEdit::Password);
  }

  void setAccountFillsTheFields() {
    RecordingMessageBox messages;
    CSyncAccountDlg dlg(messages);
    // No value says outright that HTTP authentication is on, so the group's tick has to follow
    // from the HTTP login given here.
    dlg.SetAccount({"https://h/tt-rss/", "u", true, "gate"}, {"p1", "p2"});
    QCOMPARE(Child<QLineEdit>(dlg, "editServer")->text(), QStringLiteral("https://h/tt-rss/"));
    QVERIFY(Child<QCheckBox>(dlg, "checkInsecure")->isChecked());
    QVERIFY(Child<QGroupBox>(dlg, "groupHttp")->isChecked());
    QCOMPARE(Child<QLineEdit>(dlg, "editHttpPassword")->text(), QStringLiteral("p2"));
  }

  void testConnectionShowsVersionOrTheServersError_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("shown");
    QTest::newRow("logged in") << ""
                               << QStringLiteral(
                                      "连接成功：Tiny Tiny RSS 21.0 (Debian)，API 级别 15");
    QTest::newRow("wrong password")
        << QStringLiteral("用户名或密码错误。") << QStringLiteral("连接失败：用户名或密码错误。");
  }
  void testConnectionShowsVersionOrTheServersError() {
    QFETCH(QString, error);
    QFETCH(QString, shown);
    RecordingMessageBox messages;
    // These and errorText are captured by reference in the factory, so they are declared before
    // the dialog and destroyed after it.
    SyncAccount seen;
    SyncSecrets seenSecrets;
    const std::string errorText = FromQString(error);
    CSyncAccountDlg dlg(messages, [&](const SyncAccount& account, const SyncSecrets& secrets) {
      return std::unique_ptr<SyncService>(
          new StandInService(errorText, &seen, &seenSecrets, account, secrets));
    });
    // The address lacks its closing slash, while the service is expected to receive it with one:
    // the test connects with the checked account, not the raw text.
    Fill(dlg, {"https://h/tt-rss", "u", "p1", false, true, "gate", "p2"});
    // The spy must be listening before the click, or an early signal would be missed.
    QSignalSpy tested(&dlg, &CSyncAccountDlg::connectionTested);
    QTest::mouseClick(Child<QPushButton>(dlg, "buttonTest"), Qt::LeftButton);
    // Runs the event loop for up to ten seconds and counts only signals that arrive during the
    // wait, so the dialog must report after the click has returned.
    QVERIFY(tested.wait(10000));
    QCOMPARE(Child<QLabel>(dlg, "labelResult")->text(), shown);
    QCOMPARE(QString::fromStdString(seen.serverUrl), QStringLiteral("https://h/tt-rss/"));
    QCOMPARE(QString::fromStdString(seen.httpUser), QStringLiteral("gate"));
    QCOMPARE(QString::fromStdString(seenSecrets.httpPassword), QStringLiteral("p2"));
    // The button has to be usable again by the time the result is announced, after a failure as
    // well as a success.
    QVERIFY(Child<QPushButton>(dlg, "buttonTest")->isEnabled());
  }

  void testConnectionRefusesFieldsThatWillNotDo() {
    RecordingMessageBox messages;
    // Atomic, so the count holds whichever thread the factory is called on.
    std::atomic<int> made{0};
    CSyncAccountDlg dlg(messages, [&](const SyncAccount&, const SyncSecrets&) {
      ++made;
      return std::unique_ptr<SyncService>();
    });
    // Plain http to another host with the box unticked, the combination that accept() refuses as
    // well.
    Fill(dlg, {"http://rss.example.org/", "u", "p", false, false, "", ""});
    QTest::mouseClick(Child<QPushButton>(dlg, "buttonTest"), Qt::LeftButton);
    // Checked without waiting: the refusal has to happen within the click, before any service is
    // made.
    QCOMPARE(messages.texts.size(), 1);
    QCOMPARE(made.load(), 0);
  }
};

// Supplies main() with the QApplication that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SyncAccountDlgTest)
#include "sync_account_dlg_test.moc"
