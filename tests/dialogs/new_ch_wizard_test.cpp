// The add-channel wizard: page 1's address checks, its download and its states, page 2's
// fields, and the buttons that lead between them.

#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>

#include "dialog_test_support.h"
#include "dialogs/dialog_fields.h"
#include "dialogs/new_ch_page1.h"
#include "dialogs/new_ch_page2.h"
#include "dialogs/new_ch_sheet.h"
#include "dialogs/wizard_download.h"
#include "platform/qt_text.h"
#include "support/env_guard.h"
#include "support/fixtures.h"
#include "support/http_test_server.h"

namespace {

std::string Feed(const char* title, int items) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>";
  xml += title;
  xml += "</title>";
  for (int i = 0; i < items; ++i)
    xml += "<item><title>i" + std::to_string(i) + "</title><link>http://example.com/" +
           std::to_string(i) + "</link></item>";
  return xml + "</channel></rss>";
}

HttpTestServer::Response Body(std::string body) {
  HttpTestServer::Response response;
  response.body = std::move(body);
  return response;
}

// An address no server answers: the download fails at once.
const char kRefused[] = "127.0.0.1:1/feed.xml";

struct Wizard {
  RecordingMessageBox messages;
  AppSettings settings;
  ChannelEntries entries;
  QStringList labels;
  std::optional<CNewChSheet> sheet;

  void Open(const std::string& address = std::string(), const std::string& group = std::string()) {
    sheet.emplace(nullptr, 0, messages, settings, entries, [this] { return labels; });
    sheet->m_page1->m_strAddress = address;
    sheet->m_page2->m_strGroup = group;
    sheet->show();
  }
  CNewChPage1& Page1() { return *sheet->m_page1; }
  CNewChPage2& Page2() { return *sheet->m_page2; }
  template <typename T>
  T* Find(const char* name) {
    return sheet->findChild<T*>(QString::fromLatin1(name));
  }
  QLineEdit* Address() { return Find<QLineEdit>("edit1004"); }
  QLabel* Status() { return Find<QLabel>("status1013"); }
  QAbstractButton* Button(QWizard::WizardButton which) { return sheet->button(which); }
  void Type(const char* name, const QString& text) { Find<QLineEdit>(name)->setText(text); }
  void Next() { Button(QWizard::NextButton)->click(); }
  void Finish() { Button(QWizard::FinishButton)->click(); }
  void Back() { Button(QWizard::CustomButton1)->click(); }
  // Waits for the download's report to come back to page 1.
  bool WaitForReport() {
    return QTest::qWaitFor([this] { return !Page1().IsDownloading(); }, 10000);
  }
  // Through page 1 to page 2 with the feed at `url`.
  bool ToPage2(const std::string& url) {
    Address()->setText(ToQString(url));
    Next();
    return WaitForReport() && sheet->currentId() == 1;
  }
};

}  // namespace

class NewChWizardTest : public QObject {
  Q_OBJECT

  std::optional<EnvGuard> m_noProxy;
  HttpTestServer m_server;

 private slots:
  void initTestCase() {
    m_noProxy.emplace("no_proxy", "*");
    m_server.Serve("/feed.xml", Body(Feed("测试频道", 3)));
    m_server.Serve("/page.html", Body("<html><body>no feed</body></html>"));
    m_server.Serve("/text.txt", Body("just text"));
    for (const auto& [path, status] : {std::pair<const char*, int>{"/missing.xml", 404},
                                       {"/gone.xml", 410},
                                       {"/broken.xml", 500}}) {
      HttpTestServer::Response failing = Body(Feed("错误", 1));
      failing.status = status;
      m_server.Serve(path, failing);
    }
    m_server.Serve("/blog/", Body(Fixture("html_one_feed_relative_href.html")));
    m_server.Serve("/blog/feed/rss.xml", Body(Feed("博客", 2)));
    std::string news = Fixture("html_three_feed_links.html");
    const std::string top = "http://news.example.com/rss/top.xml";
    news.replace(news.find(top), top.size(), m_server.Url("/rss/top.xml"));
    m_server.Serve("/news/", Body(news));
    m_server.Serve("/rss/top.xml", Body(Feed("要闻", 1)));
    m_server.Serve("/atom/tech", Body(Feed("科技", 1)));
    m_server.Serve("/auth.xml", [](const std::string& headers) {
      // alice:s3cret
      if (headers.find("Authorization: Basic YWxpY2U6czNjcmV0\r\n") != std::string::npos)
        return Body(Feed("私密", 2));
      HttpTestServer::Response login = Body("<html>login</html>");
      login.status = 401;
      login.headers = {{"WWW-Authenticate", "Basic realm=\"feeds\""}};
      return login;
    });
    HttpTestServer::Response moved;
    moved.status = 301;
    moved.headers = {{"Location", m_server.Url("/feed.xml")}};
    m_server.Serve("/moved.xml", moved);
  }
  void cleanupTestCase() { WaitForWizardDownloads(); }

  void clipboardFillsAnEmptyAddress_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("handedIn");
    QTest::addColumn<QString>("shown");
    QTest::newRow("feed address, trimmed at the right and lowered")
        << "  HTTP://Example.COM/News.XML \t\n"
        << ""
        << "  http://example.com/news.xml";
    QTest::newRow("not ending in .xml") << "http://example.com/page.html"
                                        << ""
                                        << "";
    QTest::newRow("just .xml") << ".XML"
                               << ""
                               << ".xml";
    QTest::newRow("empty clipboard") << ""
                                     << ""
                                     << "";
    QTest::newRow("handed-in address kept") << "http://example.com/other.xml"
                                            << "http://given.example/rss.xml"
                                            << "http://given.example/rss.xml";
  }
  void clipboardFillsAnEmptyAddress() {
    QFETCH(QString, clipboard);
    QFETCH(QString, handedIn);
    QFETCH(QString, shown);
    QGuiApplication::clipboard()->setText(clipboard);
    Wizard w;
    w.Open(FromQString(handedIn));
    QCOMPARE(w.Address()->text(), shown);
    QGuiApplication::clipboard()->clear();
  }

  void nextChecksTheAddress_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // a live channel's address, named 旧频道
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("fetched");  // empty: no download
    const QString empty = QStringLiteral("频道地址不能为空，请重新输入！");
    const QString duplicate = QStringLiteral("此地址对应频道\"旧频道\"已经存在，请重新输入！");
    const QString refused = QString::fromLatin1(kRefused);
    QTest::newRow("empty") << ""
                           << "" << empty << "";
    QTest::newRow("blanks only") << "  \t "
                                 << "" << empty << "";
    QTest::newRow("duplicate as typed, after trimming") << " http://" + refused + " "
                                                        << "http://" + refused << duplicate << "";
    QTest::newRow("duplicate once http:// is in front")
        << refused << "http://" + refused << duplicate << "";
    QTest::newRow("duplicate written another way")
        << "feed://" + refused << "http://" + refused << duplicate << "";
    QTest::newRow("duplicate is case-sensitive") << "http://127.0.0.1:1/FEED.xml"
                                                 << "http://" + refused << ""
                                                 << "http://127.0.0.1:1/FEED.xml";
    QTest::newRow("no scheme gets http://") << "  " + refused + "  "
                                            << ""
                                            << ""
                                            << "http://" + refused;
    QTest::newRow("https kept") << "https://" + refused << ""
                                << ""
                                << "https://" + refused;
    QTest::newRow("HTTP in capitals is http") << "HTTP://" + refused << ""
                                              << ""
                                              << "http://" + refused;
    QTest::newRow("feed:// is http") << "feed://" + refused << ""
                                     << ""
                                     << "http://" + refused;
    QTest::newRow("feed:https:// is https") << "feed:https://" + refused << ""
                                            << ""
                                            << "https://" + refused;
    const QString otherScheme =
        QStringLiteral("只能订阅以 http:// 或 https:// 开头的地址，请重新输入！");
    QTest::newRow("file:// refused") << "file:///etc/passwd"
                                     << "" << otherScheme << "";
    QTest::newRow("ftp:// refused") << "ftp://" + refused << "" << otherScheme << "";
  }
  void nextChecksTheAddress() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    QFETCH(QString, fetched);
    Wizard w;
    if (!stored.isEmpty()) {
      ChannelEntry deleted;
      deleted.strName = Cp("已删除");
      deleted.strLink = FromQString(stored);
      deleted.bDeleted = 1;
      w.entries.push_back(deleted);  // a deleted channel never counts
      ChannelEntry live;
      live.strName = Cp("旧频道");
      live.strLink = FromQString(stored);
      w.entries.push_back(live);
    }
    w.Open();
    w.Address()->setText(typed);
    w.Next();
    if (!message.isEmpty()) {
      QCOMPARE(w.messages.texts, QStringList{message});
      QCOMPARE(w.messages.lastIcon, MessageBox::Icon::Warning);
      QCOMPARE(w.sheet->focusWidget(), w.Address());
      QVERIFY(!w.Page1().IsDownloading());
      QVERIFY(w.Status()->isHidden());
      return;
    }
    QVERIFY(w.messages.texts.isEmpty());
    QCOMPARE(ToQString(w.Page1().m_strAddress), fetched);
    QVERIFY(w.Page1().IsDownloading());
    QCOMPARE(w.Status()->text(), QStringLiteral("连接中..."));
    QVERIFY(!w.Status()->isHidden());
    QVERIFY(!w.Find<QProgressBar>("progress1012")->isHidden());
    QVERIFY(!w.Address()->isEnabled());
    QVERIFY(!w.Button(QWizard::NextButton)->isEnabled());
    QVERIFY(!w.Button(QWizard::FinishButton)->isEnabled());

    QVERIFY(w.WaitForReport());
    QCOMPARE(w.Status()->text(), QStringLiteral("连接失败！请查看网络连接稍后再试。"));
    QVERIFY(w.Find<QProgressBar>("progress1012")->isHidden());
    QVERIFY(w.Address()->isEnabled());
    QVERIFY(w.Button(QWizard::NextButton)->isEnabled());
    QVERIFY(w.Button(QWizard::FinishButton)->isEnabled());
    QCOMPARE(w.sheet->currentId(), 0);
  }

  // Every answer that is no feed keeps page 1 and says what it was; an error page's body, even
  // a feed, is never taken.
  void anAnswerThatIsNoFeedStaysOnPage1_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("status");
    QTest::newRow("not a feed") << "/text.txt" << QStringLiteral("不是有效RSS文件格式。");
    QTest::newRow("a page without feeds")
        << "/page.html" << QStringLiteral("这是一个网页，其中没有找到频道（RSS 或 Atom）的地址。");
    QTest::newRow("404 with a feed")
        << "/missing.xml" << QStringLiteral("服务器返回 404（找不到该频道）。");
    QTest::newRow("410") << "/gone.xml" << QStringLiteral("服务器返回 410（该频道已永久删除）。");
    QTest::newRow("500") << "/broken.xml" << QStringLiteral("服务器返回 500（服务器内部错误）。");
  }
  void anAnswerThatIsNoFeedStaysOnPage1() {
    QFETCH(QString, path);
    QFETCH(QString, status);
    Wizard w;
    w.Open();
    w.Address()->setText(ToQString(m_server.Url(path.toStdString())));
    w.Next();
    QVERIFY(w.WaitForReport());
    QCOMPARE(w.sheet->currentId(), 0);
    QCOMPARE(w.Status()->text(), status);
    QVERIFY(w.Address()->isEnabled());
  }

  // A site's home page: one feed leads on to it (its address on page 2), several are listed.
  void aWebPageLeadsToItsFeeds() {
    Wizard w;
    w.Open();
    QVERIFY(w.ToPage2(m_server.Url("/blog/")));
    const QString feed = ToQString(m_server.Url("/blog/feed/rss.xml?lang=zh&n=20"));
    QCOMPARE(ToQString(w.Page1().m_strAddress), feed);
    QCOMPARE(w.Find<QLabel>("labelAddress")->text(), feed);
    QCOMPARE(w.Find<QLineEdit>("edit1003")->text(), QStringLiteral("博客"));

    Wizard several;
    several.Open();
    several.Address()->setText(ToQString(m_server.Url("/news/")));
    several.Next();
    QVERIFY(several.WaitForReport());
    QCOMPARE(several.sheet->currentId(), 0);
    QCOMPARE(several.Status()->text(),
             QStringLiteral("这个网页中有3个频道，请选择一个，再按\"下一步\"。"));
    auto* list = several.Find<QListWidget>("listFeeds");
    QVERIFY(!list->isHidden());
    QCOMPARE(list->count(), 3);
    list->setCurrentRow(1);  // 科技
    QCOMPARE(several.Address()->text(), ToQString(m_server.Url("/atom/tech")));
    several.Next();
    QVERIFY(several.WaitForReport());
    QCOMPARE(several.sheet->currentId(), 1);
    QCOMPARE(several.Find<QLineEdit>("edit1003")->text(), QStringLiteral("科技"));
  }

  // A 401 asks for the user and the password; an address naming them fills them in.
  void aServerThatWantsAPasswordAsksForIt() {
    Wizard w;
    w.Open();
    auto* user = w.Find<QLineEdit>("editUser");
    auto* password = w.Find<QLineEdit>("editPassword");
    QVERIFY(user->parentWidget()->isHidden());
    QVERIFY(!w.ToPage2(m_server.Url("/auth.xml")));
    QCOMPARE(w.Status()->text(),
             QStringLiteral("服务器返回 401（需要用户名和密码）。请填写用户名和密码。"));
    QVERIFY(!user->parentWidget()->isHidden());
    user->setText(QStringLiteral("alice"));
    password->setText(QStringLiteral("wrong"));
    w.Next();
    QVERIFY(w.WaitForReport());
    QCOMPARE(w.Status()->text(),
             QStringLiteral("服务器返回 401（需要用户名和密码）。用户名或密码不对，请重新输入。"));
    password->setText(QStringLiteral("s3cret"));
    w.Next();
    QVERIFY(w.WaitForReport());
    QCOMPARE(w.sheet->currentId(), 1);
    QCOMPARE(w.Page1().m_strUser, std::string("alice"));
    QCOMPARE(w.Page1().m_strPassword, std::string("s3cret"));
    QCOMPARE(w.Page1().m_strAddress, m_server.Url("/auth.xml"));

    Wizard typed;
    typed.Open();
    QVERIFY(typed.ToPage2("http://alice:s3cret@" + m_server.Url("/auth.xml").substr(7)));
    QCOMPARE(typed.Address()->text(), ToQString(m_server.Url("/auth.xml")));
    QCOMPARE(typed.Find<QLineEdit>("editUser")->text(), QStringLiteral("alice"));
    QCOMPARE(typed.Page1().m_strAddress, m_server.Url("/auth.xml"));
    QCOMPARE(typed.Page1().m_strPassword, std::string("s3cret"));
  }

  // After a failed Next (the 401 asking for a password, a mistyped address) Return in a field
  // still sends what was typed.
  void returnInAFieldPressesNextAfterAFailure() {
    Wizard w;
    w.Open();
    QVERIFY(QTest::qWaitForWindowActive(&*w.sheet));
    QVERIFY(!w.ToPage2(m_server.Url("/auth.xml")));
    w.Type("editUser", QStringLiteral("alice"));
    w.Type("editPassword", QStringLiteral("s3cret"));
    QTest::keyClick(w.Find<QLineEdit>("editPassword"), Qt::Key_Return);
    QVERIFY(w.WaitForReport());
    QCOMPARE(w.sheet->currentId(), 1);

    Wizard typo;
    typo.Open();
    QVERIFY(QTest::qWaitForWindowActive(&*typo.sheet));
    QVERIFY(!typo.ToPage2(m_server.Url("/missing.xml")));
    QCOMPARE(QApplication::focusWidget(), typo.Address());
    typo.Address()->setText(ToQString(m_server.Url("/feed.xml")));
    QTest::keyClick(typo.Address(), Qt::Key_Enter);
    QVERIFY(typo.WaitForReport());
    QCOMPARE(typo.sheet->currentId(), 1);
  }

  // A feed that moved for good is subscribed to where it is now.
  void aMovedFeedIsSubscribedAtItsNewAddress() {
    Wizard w;
    w.Open();
    QVERIFY(w.ToPage2(m_server.Url("/moved.xml")));
    QCOMPARE(w.Page1().m_strAddress, m_server.Url("/feed.xml"));
    QCOMPARE(w.Find<QLabel>("labelAddress")->text(), ToQString(m_server.Url("/feed.xml")));
  }

  void aParsedFeedLeadsToPage2WithItsTitle() {
    Wizard w;
    w.Open();
    QVERIFY(!w.Button(QWizard::CustomButton1)->isEnabled());
    QVERIFY(w.Button(QWizard::NextButton)->isEnabled());
    QVERIFY(w.Button(QWizard::FinishButton)->isEnabled());
    const std::string url = m_server.Url("/feed.xml");
    QVERIFY(w.ToPage2(url.substr(std::string("http://").size())));
    QCOMPARE(w.Page1().m_strAddress, url);
    QCOMPARE(w.Page1().m_doc.GetItemCount(), 3);
    QCOMPARE(w.Find<QLineEdit>("edit1003")->text(), QStringLiteral("测试频道"));
    QCOMPARE(w.Page2().m_nItemCount, 3);
    QCOMPARE(w.sheet->windowTitle(), QStringLiteral("频道属性"));
    QVERIFY(w.Button(QWizard::CustomButton1)->isEnabled());
    QVERIFY(!w.Button(QWizard::NextButton)->isEnabled());
    QVERIFY(w.Button(QWizard::FinishButton)->isEnabled());

    w.Type("edit1003", QStringLiteral("我的频道"));
    w.Finish();
    QCOMPARE(w.sheet->result(), int(QDialog::Accepted));
    QCOMPARE(w.Page2().m_strName, Cp("我的频道"));
  }

  void finishOnPage1EndsTheWizardAfterTheDownload() {
    Wizard w;
    w.settings.m_nTTU = 120;
    w.settings.m_nMaxSave = 300;
    w.Open(std::string(), Cp("新闻"));
    w.Address()->setText(ToQString(m_server.Url("/feed.xml")));
    w.Finish();
    QVERIFY(w.Page1().IsDownloading());
    QVERIFY(w.sheet->isVisible());  // kept open while it downloads
    QVERIFY(w.WaitForReport());
    QCOMPARE(w.sheet->result(), int(QDialog::Accepted));
    QVERIFY(!w.sheet->isVisible());
    QCOMPARE(w.sheet->currentId(), 0);  // page 2 never shown
    QCOMPARE(w.Page2().m_strName, Cp("测试频道"));
    QCOMPARE(w.Page2().m_nInterval, 120);
    QCOMPARE(w.Page2().m_nMaxItems, 300);
    QCOMPARE(w.Page2().m_strGroup, Cp("新闻"));
  }

  void finishOnPage1StaysPendingAfterAFailure() {
    Wizard w;
    w.Open();
    w.Address()->setText(QString::fromLatin1(kRefused));
    w.Finish();
    QVERIFY(w.WaitForReport());
    QVERIFY(w.sheet->isVisible());
    QCOMPARE(w.Page1().m_bFinishPending, 1);
    // Next with a good address now ends the wizard too: the flag is cleared only by showing
    // page 1 afresh.
    w.Address()->setText(ToQString(m_server.Url("/feed.xml")));
    w.Next();
    QVERIFY(w.WaitForReport());
    QCOMPARE(w.sheet->result(), int(QDialog::Accepted));
    QCOMPARE(w.sheet->currentId(), 0);
  }

  void backAndNextListEachGroupOnce() {
    Wizard w;
    w.labels = {QStringLiteral("新闻"), QStringLiteral("博客")};
    w.Open();
    QVERIFY(w.ToPage2(m_server.Url("/feed.xml")));
    auto* groups = w.Find<QComboBox>("combo1018");
    QCOMPARE(groups->count(), 2);
    QCOMPARE(groups->currentText(), QStringLiteral("新闻"));  // no group handed in: the first
    groups->setEditText(QStringLiteral("新组"));
    w.Back();
    QCOMPARE(w.sheet->currentId(), 0);
    QCOMPARE(w.Page1().m_bDownloaded, 0);
    QCOMPARE(w.Page2().m_strGroup, Cp("新组"));
    QCOMPARE(w.Address()->text(), ToQString(m_server.Url("/feed.xml")));
    const int hits = m_server.Hits("/feed.xml");
    w.Next();  // downloads again
    QVERIFY(w.WaitForReport());
    QCOMPARE(w.sheet->currentId(), 1);
    QCOMPARE(m_server.Hits("/feed.xml"), hits + 1);
    QCOMPARE(groups->count(), 2);
    QCOMPARE(groups->itemText(0), QStringLiteral("新闻"));
    QCOMPARE(groups->itemText(1), QStringLiteral("博客"));
    QCOMPARE(groups->currentText(), QStringLiteral("新组"));
  }

  void theIntervalIsReadOnlyAtFinish() {
    Wizard w;
    w.settings.m_nTTU = 45;  // not one of the eight: shown as 1小时
    w.Open();
    QVERIFY(w.ToPage2(m_server.Url("/feed.xml")));
    auto* interval = w.Find<QComboBox>("combo1014");
    QCOMPARE(interval->count(), 8);
    QCOMPARE(interval->currentText(), QStringLiteral("1小时"));
    interval->setCurrentIndex(7);
    w.Back();
    QCOMPARE(w.Page2().m_nInterval, 45);
    QVERIFY(w.ToPage2(m_server.Url("/feed.xml")));
    QCOMPARE(interval->currentText(), QStringLiteral("1小时"));
    interval->setCurrentIndex(4);
    w.Finish();
    QCOMPARE(w.Page2().m_nInterval, 240);
  }

  void theItemLimitIsChecked_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("atBack");
    QTest::addColumn<bool>("accepted");
    for (bool back : {false, true}) {
      const char* how = back ? "Back" : "Finish";
      QTest::addRow("9 at %s", how) << "9" << back << false;
      QTest::addRow("1001 at %s", how) << "1001" << back << false;
      QTest::addRow("empty at %s", how) << "" << back << false;
      QTest::addRow("10 at %s", how) << "10" << back << true;
      QTest::addRow("1000 at %s", how) << "1000" << back << true;
    }
  }
  void theItemLimitIsChecked() {
    QFETCH(QString, limit);
    QFETCH(bool, atBack);
    QFETCH(bool, accepted);
    Wizard w;
    w.Open();
    QVERIFY(w.ToPage2(m_server.Url("/feed.xml")));
    QCOMPARE(w.Find<QLineEdit>("edit1015")->text(), QStringLiteral("500"));
    w.Type("edit1015", limit);
    atBack ? w.Back() : w.Finish();
    if (!accepted) {
      QCOMPARE(w.messages.texts,
               QStringList{QStringLiteral("请输入一个介于 10 和 1000 之间的整数。")});
      QCOMPARE(w.sheet->currentId(), 1);
      QVERIFY(w.sheet->isVisible());
      QCOMPARE(w.sheet->focusWidget(), w.Find<QLineEdit>("edit1015"));
      return;
    }
    QVERIFY(w.messages.texts.isEmpty());
    QCOMPARE(w.Page2().m_nMaxItems, limit.toInt());
    if (atBack) {
      QCOMPARE(w.sheet->currentId(), 0);
    } else {
      QCOMPARE(w.sheet->result(), int(QDialog::Accepted));
    }
  }

  void anEmptyNameIsAccepted() {
    Wizard w;
    w.Open();
    QVERIFY(w.ToPage2(m_server.Url("/feed.xml")));
    w.Type("edit1003", QString());
    w.Finish();
    QCOMPARE(w.sheet->result(), int(QDialog::Accepted));
    QCOMPARE(w.Page2().m_strName, std::string());
  }

  // A name with a control character is refused as every place that takes a name refuses it.
  void aNameWithAControlCharacterIsRefused() {
    Wizard w;
    w.Open();
    QVERIFY(w.ToPage2(m_server.Url("/feed.xml")));
    w.Type("edit1003", QStringLiteral("两\n行"));
    w.Finish();
    QCOMPARE(w.messages.texts,
             QStringList{QStringLiteral("名称中不能有换行符、制表符等控制字符，请重新输入！")});
    QVERIFY(w.sheet->isVisible());
    QCOMPARE(w.sheet->currentId(), 1);
  }

  // Cancel while the server says nothing: the thread's late report must reach no page, neither
  // the destroyed one nor the page of a wizard opened after it.
  void cancelDuringAStalledDownload() {
    std::optional<HttpTestServer> stalled;
    stalled.emplace();
    HttpTestServer::Response stall;
    stall.stall = true;
    stalled->Serve("/feed.xml", stall);
    {
      Wizard w;
      w.Open();
      w.Address()->setText(ToQString(stalled->Url("/feed.xml")));
      w.Next();
      QVERIFY(w.Page1().IsDownloading());
      QVERIFY(QTest::qWaitFor([&] { return stalled->Hits("/feed.xml") == 1; }, 10000));
      w.Button(QWizard::CancelButton)->click();
      QCOMPARE(w.sheet->result(), int(QDialog::Rejected));
    }
    Wizard next;
    next.Open();
    QCOMPARE(RunningWizardDownloads(), 1);
    stalled.reset();  // the connection closes: the old download fails now
    WaitForWizardDownloads();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(next.Status()->isHidden());
    QVERIFY(!next.Page1().IsDownloading());
    QCOMPARE(next.sheet->currentId(), 0);
  }
};

QTEST_MAIN(NewChWizardTest)
#include "new_ch_wizard_test.moc"
