// The new-group, channel-property, settings and about dialogs: their checks, messages, focus
// and what they read and write.

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "dialog_test_support.h"
#include "dialogs/about_dlg.h"
#include "dialogs/channel_prop_dlg.h"
#include "dialogs/new_group_dlg.h"
#include "dialogs/settings_dlg.h"
#include "platform/qt_text.h"
#include "support/memory_profile.h"

namespace {

QLineEdit* Edit(QWidget& dialog, const char* name) { return Child<QLineEdit>(dialog, name); }

const QString kLimitMessage = QStringLiteral("请输入一个介于 10 和 1000 之间的整数。");
const QString kControlMessage =
    QStringLiteral("名称中不能有换行符、制表符等控制字符，请重新输入！");

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void newGroupChecksTheName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "" << QStringLiteral("频道组名不能为空，请重新输入！") << "";
    QTest::newRow("blanks only") << " \t  " << QStringLiteral("频道组名不能为空，请重新输入！")
                                 << "";
    QTest::newRow("existing") << "新闻" << QStringLiteral("频道组\"新闻\"已经存在，请重新输入！")
                              << "";
    QTest::newRow("existing once trimmed")
        << "  新闻 " << QStringLiteral("频道组\"新闻\"已经存在，请重新输入！") << "";
    QTest::newRow("a tab inside") << "科\t技" << kControlMessage << "";
    QTest::newRow("trimmed and new") << "  科技 "
                                     << ""
                                     << "科技";
    QTest::newRow("differs only in case") << "news"
                                          << ""
                                          << "news";
  }
  void newGroupChecksTheName() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, name);
    RecordingMessageBox messages;
    std::vector<std::string> asked;
    CNewGroupDlg dialog(messages, [&asked](const std::string& label) {
      asked.push_back(label);
      return label == Cp("新闻") || label == "News";
    });
    QCOMPARE(dialog.windowTitle(), QStringLiteral("新建频道组"));
    dialog.show();
    Edit(dialog, "edit1001")->setText(typed);
    Child<QPushButton>(dialog, "button1")->click();
    if (!message.isEmpty()) {
      QCOMPARE(messages.texts, QStringList{message});
      QCOMPARE(messages.lastIcon, MessageBox::Icon::Warning);
      QVERIFY(dialog.isVisible());
      QCOMPARE(dialog.focusWidget(), Edit(dialog, "edit1001"));
      return;
    }
    QVERIFY(messages.texts.isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(ToQString(dialog.m_strName), name);
    QCOMPARE(asked, std::vector<std::string>{FromQString(name)});
  }

  void channelPropertiesCheckTheFields_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString noName = QStringLiteral("请输入频道名称。");
    const QString noAddress = QStringLiteral("请输入频道地址。");
    QTest::newRow("a blank name is a name") << " "
                                            << "http://a/b.xml"
                                            << "100"
                                            << ""
                                            << "";
    QTest::newRow("empty name") << ""
                                << "http://a/b.xml"
                                << "100" << noName << "edit1003";
    QTest::newRow("empty address") << "n"
                                   << ""
                                   << "100" << noAddress << "edit1004";
    QTest::newRow("the name first") << ""
                                    << ""
                                    << "100" << noName << "edit1003";
    QTest::newRow("9 before the name") << ""
                                       << ""
                                       << "9" << kLimitMessage << "edit1015";
    QTest::newRow("a line break in the name") << "两\n行"
                                              << "http://a/b.xml"
                                              << "100" << kControlMessage << "edit1003";
    QTest::newRow("1001") << "n"
                          << "http://a/b.xml"
                          << "1001" << kLimitMessage << "edit1015";
    QTest::newRow("no number") << "n"
                               << "http://a/b.xml"
                               << "" << kLimitMessage << "edit1015";
    QTest::newRow("another channel's address")
        << "n"
        << "http://other/feed.xml"
        << "100" << QStringLiteral("此地址对应频道\"别的频道\"已经存在，请重新输入！")
        << "edit1004";
    QTest::newRow("its own address") << "n"
                                     << "http://old/feed.xml"
                                     << "100" << QString() << QString();
    QTest::newRow("a deleted channel's address") << "n"
                                                 << "http://gone/feed.xml"
                                                 << "100" << QString() << QString();
  }
  void channelPropertiesCheckTheFields() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, limit);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    RecordingMessageBox messages;
    ChannelEntries entries(3);
    entries[0].strName = "old";
    entries[0].strLink = "http://old/feed.xml";
    entries[1].strName = FromQString(QStringLiteral("别的频道"));
    entries[1].strLink = "http://other/feed.xml";
    entries[2].strLink = "http://gone/feed.xml";
    entries[2].bDeleted = 1;
    CChannelPropDlg dialog(messages);
    dialog.m_strName = "old";
    dialog.m_strAddress = "http://old/feed.xml";
    dialog.m_nMaxItems = 500;
    dialog.m_nInterval = 30;
    dialog.m_pEntries = &entries;
    dialog.m_nEntry = 0;
    dialog.show();
    QCOMPARE(Edit(dialog, "edit1003")->text(), QStringLiteral("old"));
    QCOMPARE(Edit(dialog, "edit1004")->text(), QStringLiteral("http://old/feed.xml"));
    QCOMPARE(Edit(dialog, "edit1015")->text(), QStringLiteral("500"));
    Edit(dialog, "edit1003")->setText(name);
    Edit(dialog, "edit1004")->setText(address);
    Edit(dialog, "edit1015")->setText(limit);
    Child<QPushButton>(dialog, "button1")->click();
    if (!message.isEmpty()) {
      QCOMPARE(messages.texts, QStringList{message});
      QCOMPARE(messages.lastIcon, MessageBox::Icon::Warning);
      QVERIFY(dialog.isVisible());
      QCOMPARE(dialog.focusWidget()->objectName(), focus);
      return;
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(ToQString(dialog.m_strName), name);
    QCOMPARE(ToQString(dialog.m_strAddress), address);
    QCOMPARE(dialog.m_nMaxItems, limit.toInt());
    QCOMPARE(dialog.m_nInterval, 30);
  }

  // The address is taken as people write it; credentials typed into it go to their fields.
  void channelPropertiesTakeAddressesAsWritten_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");  // empty: refused
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("upper-case scheme") << "HTTP://Example.com/x.xml"
                                       << "http://example.com/x.xml"
                                       << ""
                                       << "";
    QTest::newRow("feed://") << "feed://example.com/x.xml"
                             << "http://example.com/x.xml"
                             << ""
                             << "";
    QTest::newRow("bare host") << " example.com/x.xml "
                               << "http://example.com/x.xml"
                               << ""
                               << "";
    QTest::newRow("credentials") << "https://alice:s3cret@example.com/x.xml"
                                 << "https://example.com/x.xml"
                                 << "alice"
                                 << "s3cret";
    QTest::newRow("file://") << "file:///etc/passwd"
                             << ""
                             << ""
                             << "";
  }
  void channelPropertiesTakeAddressesAsWritten() {
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(QString, password);
    RecordingMessageBox messages;
    CChannelPropDlg dialog(messages);
    dialog.m_strName = "n";
    dialog.m_strAddress = "http://old/feed.xml";
    dialog.m_nMaxItems = 500;
    dialog.show();
    Edit(dialog, "edit1004")->setText(typed);
    Child<QPushButton>(dialog, "button1")->click();
    if (address.isEmpty()) {
      QCOMPARE(
          messages.texts,
          QStringList{QStringLiteral("只能订阅以 http:// 或 https:// 开头的地址，请重新输入！")});
      QCOMPARE(dialog.focusWidget()->objectName(), QStringLiteral("edit1004"));
      return;
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(ToQString(dialog.m_strAddress), address);
    QCOMPARE(ToQString(dialog.m_strUser), user);
    QCOMPARE(QString::fromStdString(dialog.m_strPassword), password);
    QCOMPARE(dialog.m_bPasswordGiven, !password.isEmpty());
  }

  void channelPropertiesShowTheStoredInterval_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("kept");
    QTest::newRow("15") << 15 << "15分钟" << 15;
    QTest::newRow("1440") << 1440 << "1天" << 1440;
    QTest::newRow("45 is not in the list") << 45 << "1小时" << 60;
    QTest::newRow("0") << 0 << "1小时" << 60;
  }
  void channelPropertiesShowTheStoredInterval() {
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, kept);
    RecordingMessageBox messages;
    CChannelPropDlg dialog(messages);
    dialog.m_strName = "n";
    dialog.m_strAddress = "a";
    dialog.m_nMaxItems = 100;
    dialog.m_nInterval = stored;
    dialog.show();
    auto* interval = Child<QComboBox>(dialog, "combo1014");
    QCOMPARE(interval->count(), 8);
    QCOMPARE(interval->currentText(), shown);
    dialog.accept();
    QCOMPARE(dialog.m_nInterval, kept);
  }

  void settingsReadTheProfileAfreshAndWriteTheWholeRecord() {
    RecordingMessageBox messages;
    MemoryProfile profile;
    profile.values = {{"Config/TTU", 240},      {"Config/MaxSave", 100}, {"Config/NewsTime", 5},
                      {"Config/ShowNews", 0},   {"Config/ReadType", 1},  {"Config/UpdateAll", 0},
                      {"Config/ListColumn", 3}, {"Config/ListAsc", 1}};
    AppSettings settings;  // the record still holds the defaults: opening reads the profile
    CSettingsDlg dialog(settings, profile, messages);
    dialog.show();
    QCOMPARE(settings.m_nTTU, 240);
    QCOMPARE(Child<QComboBox>(dialog, "combo1014")->currentText(), QStringLiteral("4小时"));
    QCOMPARE(Edit(dialog, "edit1015")->text(), QStringLiteral("100"));
    QCOMPARE(Child<QComboBox>(dialog, "combo1021")->currentText(), QStringLiteral("5"));
    QVERIFY(!Child<QCheckBox>(dialog, "check1019")->isChecked());
    QVERIFY(Child<QRadioButton>(dialog, "radio1022")->isChecked());
    QVERIFY(!Child<QRadioButton>(dialog, "radio1023")->isChecked());
    QVERIFY(!Child<QCheckBox>(dialog, "check1020")->isChecked());

    Child<QComboBox>(dialog, "combo1014")->setCurrentIndex(0);
    Edit(dialog, "edit1015")->setText("1000");
    Child<QComboBox>(dialog, "combo1021")->setCurrentIndex(0);
    Child<QCheckBox>(dialog, "check1019")->setChecked(true);
    Child<QRadioButton>(dialog, "radio1023")->setChecked(true);
    Child<QCheckBox>(dialog, "check1020")->setChecked(true);
    profile.writes.clear();
    Child<QPushButton>(dialog, "button1")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const std::map<std::string, int> expected = {{"Config/TTU", 15},       {"Config/MaxSave", 1000},
                                                 {"Config/NewsTime", 1},   {"Config/ShowNews", 1},
                                                 {"Config/ReadType", 0},   {"Config/UpdateAll", 1},
                                                 {"Config/ListColumn", 3}, {"Config/ListAsc", 1}};
    QCOMPARE(profile.values, expected);
    QCOMPARE(profile.writes.size(), size_t(8));
    QCOMPARE(settings.m_nNewsTime, 1);
  }

  void settingsWithASpeedOutsideTheListStoreZero() {
    RecordingMessageBox messages;
    MemoryProfile profile;
    profile.values["Config/NewsTime"] = 7;
    AppSettings settings;
    CSettingsDlg dialog(settings, profile, messages);
    dialog.show();
    QCOMPARE(Child<QComboBox>(dialog, "combo1021")->currentIndex(), -1);
    dialog.accept();
    QCOMPARE(profile.values["Config/NewsTime"], 0);
  }

  void settingsRefuseALimitOutsideTheRange_data() {
    QTest::addColumn<QString>("limit");
    QTest::newRow("9") << "9";
    QTest::newRow("1001") << "1001";
  }
  void settingsRefuseALimitOutsideTheRange() {
    QFETCH(QString, limit);
    RecordingMessageBox messages;
    MemoryProfile profile;
    AppSettings settings;
    CSettingsDlg dialog(settings, profile, messages);
    dialog.show();
    Edit(dialog, "edit1015")->setText(limit);
    Child<QPushButton>(dialog, "button1")->click();
    QCOMPARE(messages.texts, QStringList{kLimitMessage});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.focusWidget(), Edit(dialog, "edit1015"));
    QVERIFY(profile.writes.empty());
  }

  void restoringDefaultsChangesTheRecordButNotTheProfile() {
    RecordingMessageBox messages;
    MemoryProfile profile;
    profile.values = {{"Config/TTU", 1440},    {"Config/MaxSave", 20}, {"Config/NewsTime", 4},
                      {"Config/ShowNews", 0},  {"Config/ReadType", 1}, {"Config/UpdateAll", 0},
                      {"Config/ListColumn", 1}};
    const auto before = profile.values;
    AppSettings settings;
    {
      CSettingsDlg dialog(settings, profile, messages);
      dialog.show();
      Child<QPushButton>(dialog, "button3")->click();
      QCOMPARE(Child<QComboBox>(dialog, "combo1014")->currentText(), QStringLiteral("1小时"));
      QCOMPARE(Edit(dialog, "edit1015")->text(), QStringLiteral("500"));
      QCOMPARE(Child<QComboBox>(dialog, "combo1021")->currentText(), QStringLiteral("2"));
      QVERIFY(Child<QRadioButton>(dialog, "radio1023")->isChecked());
      Child<QPushButton>(dialog, "button2")->click();
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QVERIFY(profile.writes.empty());
    QCOMPARE(profile.values, before);
    QCOMPARE(settings.m_nTTU, 60);
    QCOMPARE(settings.m_nMaxSave, 500);
    QCOMPARE(settings.m_nNewsTime, 2);
    QCOMPARE(settings.m_bShowNews, 1);
    QCOMPARE(settings.m_nReadType, 0);
    QCOMPARE(settings.m_bUpdateAll, 1);
    QCOMPARE(settings.m_nListColumn, 1);  // not one of the six

    CSettingsDlg again(settings, profile, messages);
    again.show();
    QCOMPARE(Child<QComboBox>(again, "combo1014")->currentText(), QStringLiteral("1天"));
    QCOMPARE(Edit(again, "edit1015")->text(), QStringLiteral("20"));
  }

  void aboutShowsTheVersionAndOpensOnce() {
    CAboutDlg probe;
    QCOMPARE(probe.windowTitle(), QStringLiteral("关于"));
    QStringList texts;
    for (const QLabel* label : probe.findChildren<QLabel*>())
      texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("砾舟RSS阅读器")));
    QVERIFY(texts.contains(QStringLiteral("版本：1.1.0.2")));
    QVERIFY(texts.filter(QStringLiteral("Gleanpost")).size() >= 1);

    int boxesSeen = -1;
    bool secondReturned = false;
    QTimer::singleShot(0, [&] {
      QVERIFY(CAboutDlg::IsAboutBoxOpen());
      CAboutDlg::RunAboutBox();  // from the tray, say, while the box is open: nothing
      secondReturned = true;
      boxesSeen = 0;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<CAboutDlg*>(widget) && widget->isVisible()) ++boxesSeen;
      }
      if (auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) box->accept();
    });
    CAboutDlg::RunAboutBox();
    QVERIFY(secondReturned);
    QCOMPARE(boxesSeen, 1);
    QVERIFY(!CAboutDlg::IsAboutBoxOpen());
  }
};

QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
