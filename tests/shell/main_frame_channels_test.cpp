// The frame's channel commands: adding a channel after the wizard, the group suggestion,
// deleting tree nodes and list rows, the properties' trim, clearing, and config.xml written at
// each change (so a kill right after a command loses nothing).

#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include "chrome/message_box.h"
#include "dialogs/channel_prop_dlg.h"
#include "dialogs/new_ch_page1.h"
#include "dialogs/new_ch_page2.h"
#include "dialogs/new_ch_sheet.h"
#include "dialogs/new_group_dlg.h"
#include "dialogs/wizard_download.h"
#include "platform/code_page.h"
#include "platform/command_ids.h"
#include "platform/paths.h"
#include "platform/qt_text.h"
#include "shell/main_frame.h"
#include "store/channel_tree.h"
#include "store/data_file_name.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/memory_profile.h"
#include "support/temp_dir.h"
#include "views/gleanpost_view.h"
#include "views/tree_view_ex.h"

namespace {

// Stands in for the real message box: it opens no window, keeps what it was asked and returns the
// prepared answer at once, so a command that asks a question runs to its end without a modal loop.
class ScriptedMessageBox : public MessageBox {
 public:
  Answer Show(QWidget*, const QString& text, Icon icon, Buttons buttons,
              Answer defaultAnswer) override {
    // Texts pile up while the icon, buttons and default hold the last call, so comparing the whole
    // list also proves how many questions were asked.
    texts << text;
    lastIcon = icon;
    lastButtons = buttons;
    lastDefault = defaultAnswer;
    return answer;
  }
  QStringList texts;
  Icon lastIcon = Icon::Information;
  Buttons lastButtons = Buttons::Ok;
  Answer lastDefault = Answer::Ok;
  // Must be set before the command is triggered, because Show reads it during the call.
  Answer answer = Answer::Ok;
};

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

// Builds a feed whose items are titled i0, i1 and so on, each with its own link. Doc below gives
// its items the same titles and links, so a fetched feed and a prepared document can be compared.
// The items carry no dates.
std::string FeedXml(int items) {
  std::string xml = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>";
  for (int i = 0; i < items; ++i)
    xml += "<item><title>i" + std::to_string(i) + "</title><link>http://example.com/" +
           std::to_string(i) + "</link></item>";
  return xml + "</channel></rss>";
}

// Builds a document in memory without any download; nothing reaches the disk until the caller
// saves it.
CRssDoc Doc(const std::string& url, int items) {
  CRssDoc doc;
  doc.m_strUrl = url;
  doc.m_info.m_strTitle = "t";
  for (int i = 0; i < items; ++i) {
    RssItem item;
    item.m_strTitle = "i" + std::to_string(i);
    item.m_strLink = "http://example.com/" + std::to_string(i);
    doc.AddItem(item);
  }
  return doc;
}

// Joins the titles in stored order, each followed by a space, so one comparison covers both which
// items are left and their order. Expected strings therefore end in a space: "i1 i3 i9 ".
std::string Titles(const CRssDoc& doc) {
  std::string out;
  for (const RssItem& item : doc.m_items)
    out += item.m_strTitle + " ";
  return out;
}

// Reads the data file anew, so that a check sees what was saved and not what the frame holds in
// memory.
CRssDoc OnDisk(const std::string& url) {
  CRssDoc doc;
  doc.ReadDataFile(DataFilePath(url));
  return doc;
}

// Sets the name and address and leaves the other fields at their defaults; the trim test later
// finds the limit 500 in the properties dialog of such a channel.
ChannelEntry Entry(const char* name, const std::string& url) {
  ChannelEntry entry;
  entry.strName = Cp(name);
  entry.strLink = url;
  return entry;
}

// These three mostly serve as keys: DataFilePath turns each into the name of a data file. Tests
// that really fetch use an address of HttpTestServer instead.
const std::string kNews = "http://127.0.0.1:1/news.xml";
const std::string kTech = "http://127.0.0.1:1/tech.xml";
const std::string kBlog = "http://127.0.0.1:1/blog.xml";

// Acts on the modal dialog of type T once its loop runs.
template <typename T>
void WhenModal(std::function<void(T*)> act) {
  // Call this before the command that opens the dialog. The command blocks in the dialog's own
  // event loop, and that loop fires the timer. The action may capture the test's locals by
  // reference, as the command returns only after the dialog has closed. It runs once: with no
  // modal dialog of type T at that moment nothing happens, which is why callers start from a value
  // such as "(no wizard)".
  QTimer::singleShot(0, [act] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) act(dialog);
  });
}

}  // namespace

class MainFrameChannelsTest : public QObject {
  Q_OBJECT

  struct Fixture {
    // Declared first because the next member needs its path, and so destroyed last, after the
    // frame that works in this folder.
    TempDir dir;
    EnvGuard home{"GLEANPOST_HOME", dir.Path()};
    MemoryProfile profile;
    AppSettings settings;
    ScriptedMessageBox messages;
    // Declared last so that it is destroyed first, while the settings, profile and message box it
    // was built with still exist.
    std::unique_ptr<CMainFrame> frame;

    // Has to be in the profile before Create hands the profile to the frame.
    Fixture() { profile.values["Config/UpdateAll"] = 0; }

    // 新闻 (open) with 要闻 and 科技; 博客 (closed) with 博客; 空组 without channels.
    void WriteTree(const std::string& tech = kTech) {
      // The order of the AddChannel calls fixes the indexes used throughout: 0 is 要闻, 1 is 科技 and
      // 2 is 博客, both in m_entries and for NodeOf. The top-level nodes are 0 新闻, 1 博客 and 2 空组.
      ChannelTree tree;
      ChannelTreeNode& news = tree.AddGroup(Cp("新闻"), true);
      tree.AddChannel(Entry("要闻", kNews), &news);
      tree.AddChannel(Entry("科技", tech), &news);
      ChannelTreeNode& blogs = tree.AddGroup(Cp("博客"), false);
      tree.AddChannel(Entry("博客", kBlog), &blogs);
      tree.AddGroup(Cp("空组"), false);
      QVERIFY(SaveChannelTree(tree, ChannelTreePath()));
      // The folder for data files is made before the first Save needs it.
      EnsureDirectory(GetDataDir());
      // Each channel starts with five items, i0 to i4. Save returns an empty string on success.
      for (const std::string& url : {kNews, tech, kBlog})
        QCOMPARE(Doc(url, 5).Save(), std::string());
    }
    void Create() {
      frame = std::make_unique<CMainFrame>(settings, profile, messages);
      frame->LoadFrameState();
      QVERIFY(frame->Create());
      frame->show();
      // The delete command follows the keyboard focus, which needs an active window.
      QApplication::setActiveWindow(frame.get());
      QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    }
    CTreeViewEx* Tree() { return frame->GetTreeView(); }
    QTreeWidgetItem* Top(int i) { return Tree()->topLevelItem(i); }
    // config.xml as a restart would read it.
    static ChannelTree Saved() { return LoadChannelTree(ChannelTreePath()); }
    void Trigger(int command) { frame->Action(command)->trigger(); }
    // The document of channel `index` shown, as the reading path leaves it.
    void Show(int index) {
      // Selecting the node makes it the target of channel commands. The document is then loaded by
      // hand below, so the tests do not depend on when the frame itself would read it.
      Tree()->setCurrentItem(Tree()->NodeOf(index));
      const ChannelEntry& entry = Tree()->m_entries[static_cast<size_t>(index)];
      frame->m_curDoc = OnDisk(entry.strLink);
      // The limit lives in the channel's entry, so it is copied into the freshly read document.
      frame->m_curDoc.SetMaxItems(entry.nMaxNewsNum);
    }
  };

  // A sheet as Finish leaves it: a feed of `items` items fetched from `url`.
  static void Finished(CNewChSheet& sheet, const std::string& url, int items, int limit,
                       const std::string& group) {
    // Fills in the page fields directly, so StoreNewChannel can be tested without showing the
    // wizard or downloading anything.
    sheet.m_page1->m_strAddress = url;
    sheet.m_page1->m_doc = Doc(url, items);
    sheet.m_page2->m_strName = Cp("新频道");
    sheet.m_page2->m_nItemCount = items;
    sheet.m_page2->m_nMaxItems = limit;
    sheet.m_page2->m_nInterval = 240;
    sheet.m_page2->m_strGroup = group;
  }

 private slots:
  void aChannelWithoutAGroupGoesToMyFavourites() {
    Fixture f;
    f.Create();
    const ChannelEntries none;
    CNewChSheet sheet(f.frame.get(), 0, f.messages, f.settings, none, {});
    // Thirty items with a limit of 20 and no group name: the checks below expect 20 stored items
    // and a group made for them.
    Finished(sheet, "http://127.0.0.1:1/new.xml", 30, 20, std::string());
    // StoreNewChannel answers 1 here for a stored channel, while AddChannel answers 0 further down
    // when the wizard is cancelled.
    QCOMPARE(f.frame->StoreNewChannel(sheet), 1);

    QCOMPARE(f.Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* group = f.Top(0);
    QCOMPARE(group->text(0), QStringLiteral("我的收藏夹"));
    QVERIFY(group->isExpanded());
    QCOMPARE(group->child(0)->text(0), QStringLiteral("新频道(20/20)"));
    QVERIFY(f.Tree()->selectedItems().isEmpty());  // the new channel is not selected
    QCOMPARE(OnDisk("http://127.0.0.1:1/new.xml").GetItemCount(), 20);
    // The frame is still open here, so the file cannot owe its content to a save at closing.
    const ChannelTree saved = Fixture::Saved();  // written at once
    QCOMPARE(saved.entries.size(), size_t(1));
    QCOMPARE(saved.entries[0].nTTU, 240);
    QCOMPARE(saved.entries[0].nMaxNewsNum, 20);
    QCOMPARE(saved.entries[0].nAllNewsNum, 20);
    QVERIFY(saved.roots[0].open);
  }

  // The wizard lists every group, nested ones indented by depth, and a nested group chosen
  // from the list takes the channel.
  void nestedGroupsAreListedAndTakeChannels() {
    Fixture f;
    f.WriteTree();
    f.Create();
    // Goes into 博客 behind its channel, which is why the saved path at the end of this test is
    // roots[1], children[1], children[0].
    QTreeWidgetItem* inner = f.Tree()->InsertGroupNode(Cp("电脑"), f.Top(1));
    f.Tree()->InsertGroupNode(Cp("笔记本"), inner);
    // The label carries one ideographic space for each level of depth: none for 新闻, one for 电脑,
    // two for 笔记本.
    QCOMPARE(f.frame->TopLevelLabels(),
             (QStringList{"新闻", "博客", "\u3000电脑", "\u3000\u3000笔记本", "空组"}));
    const ChannelEntries none;
    CNewChSheet sheet(f.frame.get(), 0, f.messages, f.settings, none, {});
    // The group is given as its indented label, just as the list shows it, and has to lead back to
    // the nested node.
    Finished(sheet, "http://127.0.0.1:1/new.xml", 3, 20, Cp("\u3000\u3000笔记本"));
    QCOMPARE(f.frame->StoreNewChannel(sheet), 1);
    QCOMPARE(inner->child(0)->childCount(), 1);
    QCOMPARE(inner->child(0)->child(0)->text(0), QStringLiteral("新频道(3/3)"));
    // Still three: the label was not taken for the name of a new top-level group.
    QCOMPARE(f.Tree()->topLevelItemCount(), 3);
    QCOMPARE(Fixture::Saved().roots[1].children[1].children[0].children.size(), size_t(1));
  }

  void aChannelGoesToTheLastGroupOfItsName_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("top");  // the top-level node that receives it
    QTest::addColumn<int>("topCount");
    QTest::newRow("existing group") << "博客" << 1 << 3;
    QTest::newRow("new group at the end") << "科学" << 3 << 4;
    // The trailing space makes this a different name from 新闻, so a fourth group appears at index
    // 3.
    QTest::newRow("names compare byte for byte") << "新闻 " << 3 << 4;
  }
  void aChannelGoesToTheLastGroupOfItsName() {
    QFETCH(QString, group);
    QFETCH(int, top);
    QFETCH(int, topCount);
    Fixture f;
    f.WriteTree();
    f.Create();
    CNewChSheet sheet(f.frame.get(), 0, f.messages, f.settings, f.Tree()->m_entries, {});
    Finished(sheet, "http://127.0.0.1:1/new.xml", 5, 500, FromQString(group));
    f.frame->StoreNewChannel(sheet);
    QCOMPARE(f.Tree()->topLevelItemCount(), topCount);
    QTreeWidgetItem* into = f.Top(top);
    QCOMPARE(into->text(0), group);
    // The new channel is the last child of its group, behind those already there.
    QCOMPARE(into->child(into->childCount() - 1)->text(0), QStringLiteral("新频道(5/5)"));
    QCOMPARE(Fixture::Saved().entries.size(), size_t(4));
  }

  void theWizardSuggestsTheSelectedGroup_data() {
    QTest::addColumn<int>("select");  // -1 nothing, else a top-level node; 10 + i channel i
    QTest::addColumn<QString>("suggested");
    QTest::newRow("nothing selected") << -1 << "";
    QTest::newRow("a group") << 1 << "博客";
    // 11 stands for channel 1, 科技, which lies in 新闻.
    QTest::newRow("a channel: its group") << 11 << "新闻";
  }
  void theWizardSuggestsTheSelectedGroup() {
    QFETCH(int, select);
    QFETCH(QString, suggested);
    Fixture f;
    f.WriteTree();
    f.Create();
    if (select >= 10) {
      f.Tree()->setCurrentItem(f.Tree()->NodeOf(select - 10));
    } else if (select >= 0) {
      f.Tree()->setCurrentItem(f.Top(select));
    }
    // Tells a wizard that never opened from one that suggested no group, since the first row
    // expects an empty string.
    QString seen = QStringLiteral("(no wizard)");
    std::string address;
    WhenModal<CNewChSheet>([&](CNewChSheet* sheet) {
      seen = ToQString(sheet->m_page2->m_strGroup);
      address = sheet->m_page1->m_strAddress;
      sheet->reject();
    });
    // Blocks until the action above rejects the wizard; 0 means no channel was added, and the tree
    // keeps its three groups.
    QCOMPARE(f.frame->AddChannel("http://example.com/x.xml"), 0);
    QCOMPARE(seen, suggested);
    QCOMPARE(address, std::string("http://example.com/x.xml"));
    QCOMPARE(f.Tree()->topLevelItemCount(), 3);
  }

  // F5 as a user meets it: an address without a scheme, Finish on page 1, a served feed.
  void addChannelFromTheMenuFetchesAndStores() {
    EnvGuard noProxy("no_proxy", "*");
    HttpTestServer server;
    HttpTestServer::Response feed;
    feed.body = FeedXml(3);
    server.Serve("/feed.xml", feed);
    Fixture f;
    f.Create();
    WhenModal<CNewChSheet>([&](CNewChSheet* sheet) {
      sheet->findChild<QLineEdit*>(QStringLiteral("edit1004"))
          ->setText(ToQString(server.Url("/feed.xml").substr(7)));
      sheet->button(QWizard::FinishButton)->click();
    });
    // Returns after the wizard has fetched the feed and closed, so the checks can follow without
    // waiting. The channel's name "t" comes from the title in FeedXml.
    f.Trigger(cmd::kAddChannel);
    QCOMPARE(f.Tree()->topLevelItemCount(), 1);
    QCOMPARE(f.Top(0)->child(0)->text(0), QStringLiteral("t(3/3)"));
    QCOMPARE(Fixture::Saved().entries[0].strLink, server.Url("/feed.xml"));
    QCOMPARE(OnDisk(server.Url("/feed.xml")).GetItemCount(), 3);
    // Lets the wizard's downloads end before the frame and the server are destroyed.
    WaitForWizardDownloads();
  }

  void addChannelMessageOpensTheWizardOnItsAddress() {
    Fixture f;
    f.Create();
    std::string address = "(no wizard)";
    WhenModal<CNewChSheet>([&](CNewChSheet* sheet) {
      address = sheet->m_page1->m_strAddress;
      sheet->reject();
    });
    FrameMessage message;
    message.msg = WM_ADD_CHANNEL;
    message.text = std::make_unique<std::string>("http://example.com/feed.xml");
    // The message is handled within the call: the wizard opens, is rejected and the address is
    // known when this returns.
    f.frame->SendToFrame(std::move(message));
    QCOMPARE(address, std::string("http://example.com/feed.xml"));

    FrameMessage empty;
    empty.msg = WM_ADD_CHANNEL;
    empty.text = std::make_unique<std::string>();
    f.frame->SendToFrame(std::move(empty));  // no wizard: the test would hang on one
  }

  void deletingAskesFirst_data() {
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("channel");  // -1: the group itself
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("filesGone");
    // Deleting a group takes the data files of both its channels with it.
    QTest::newRow("a group with channels")
        << 0 << -1 << "频道组\"新闻\"不为空，您确定要将它删除吗？"
        << QStringList{QString::fromStdString(kNews), QString::fromStdString(kTech)};
    QTest::newRow("an empty group")
        << 2 << -1 << "您确定要将频道组\"空组\"删除吗？" << QStringList{};
    QTest::newRow("a channel") << 0 << 1 << "您确定要将频道\"科技\"删除吗？"
                               << QStringList{QString::fromStdString(kTech)};
  }
  void deletingAskesFirst() {
    QFETCH(int, top);
    QFETCH(int, channel);
    QFETCH(QString, question);
    QFETCH(QStringList, filesGone);
    // Each answer gets a fresh fixture, since Yes changes the tree and the files.
    for (MessageBox::Answer answer : {MessageBox::Answer::No, MessageBox::Answer::Yes}) {
      Fixture f;
      f.WriteTree();
      f.Create();
      f.messages.answer = answer;
      QTreeWidgetItem* node = channel < 0 ? f.Top(top) : f.Top(top)->child(channel);
      f.Tree()->setCurrentItem(node);
      // The delete command acts on the tree only while the tree has the focus, so this comes
      // before the trigger.
      f.Tree()->setFocus();
      QVERIFY(f.Tree()->hasFocus());
      f.Trigger(cmd::kDelete);
      QCOMPARE(f.messages.texts, QStringList{question});
      QCOMPARE(f.messages.lastIcon, MessageBox::Icon::Warning);
      QCOMPARE(f.messages.lastButtons, MessageBox::Buttons::YesNo);
      // No is the default, so a hasty Enter deletes nothing.
      QCOMPARE(f.messages.lastDefault, MessageBox::Answer::No);
      const ChannelTree saved = Fixture::Saved();
      if (answer == MessageBox::Answer::No) {
        QCOMPARE(f.Tree()->topLevelItemCount(), 3);
        QVERIFY(FileExists(DataFilePath(kNews)));
        QCOMPARE(saved.entries.size(), size_t(3));
        continue;
      }
      for (const QString& url : filesGone)
        QVERIFY(!FileExists(DataFilePath(url.toStdString())));
      // Three channels less those deleted: 1 is left after the group 新闻, 3 after the empty group
      // and 2 after a single channel.
      QCOMPARE(saved.entries.size(), size_t(3 - filesGone.size()));
      // 博客 is outside what each row deletes, so its file must survive.
      QVERIFY(FileExists(DataFilePath(kBlog)));
    }
  }

  void deleteDoesNothingWithoutTheTreesFocus() {
    Fixture f;
    f.WriteTree();
    f.Create();
    f.Tree()->setCurrentItem(f.Top(0));
    // Moves the focus from the tree to the list while a group stays selected; selection alone must
    // not be enough to delete.
    f.frame->GetListView()->setFocusPolicy(Qt::StrongFocus);
    f.frame->GetListView()->setFocus();
    f.Trigger(cmd::kDelete);
    QVERIFY(f.messages.texts.isEmpty());
    QCOMPARE(f.Tree()->topLevelItemCount(), 3);
  }

  void deletingTheShownChannelForgetsItsDocument() {
    Fixture f;
    f.WriteTree();
    f.Create();
    f.Show(2);
    f.messages.answer = MessageBox::Answer::Yes;
    f.Tree()->setFocus();
    f.Trigger(cmd::kDelete);
    // With the address gone, the document no longer belongs to a channel and there is nothing for
    // a later save to write to.
    QVERIFY(f.frame->m_curDoc.m_strUrl.empty());
    f.frame->close();  // the close's save must not bring the data file back
    QVERIFY(!FileExists(DataFilePath(kBlog)));
  }

  // Rows 4, 0 and 2 selected in a list sorted any way; a worker merged item 9 into the file
  // meanwhile.
  void deletingListRowsRemovesExactlyThoseItems() {
    Fixture f;
    f.WriteTree();
    f.Create();
    f.Show(0);
    // Saved after Show, so the file holds six items while the frame's document still holds five.
    CRssDoc merged = Doc(kNews, 5);
    RssItem late;
    late.m_strTitle = "i9";
    late.m_strLink = "http://example.com/9";
    merged.AddItem(late);
    QCOMPARE(merged.Save(), std::string());
    QSignalSpy refill(f.frame.get(), &CMainFrame::curDocItemsChanged);

    // The numbers are positions in the shown document, so i4, i0 and i2 go, whatever their order.
    // The item found only in the file must survive, and it enters the shown document too.
    f.frame->DeleteListRows({4, 0, 2});
    QCOMPARE(Titles(f.frame->m_curDoc), std::string("i1 i3 i9 "));
    QCOMPARE(Titles(OnDisk(kNews)), std::string("i1 i3 i9 "));
    // Three rows removed, but the list is refilled once.
    QCOMPARE(refill.count(), 1);
    QCOMPARE(f.Tree()->NodeOf(0)->text(0), QStringLiteral("要闻(3/3)"));

    // While search results show, a row does not stand for a position in m_curDoc, so the call must
    // leave the document alone.
    f.frame->m_bSearchResults = 1;
    f.frame->DeleteListRows({0});
    QCOMPARE(f.frame->m_curDoc.GetItemCount(), 3);
  }

  void listRowPositionsRefuseSearchRows() {
    std::vector<int> positions;
    // A row of the shown document has 0xFFFF in its high word and its position in the low word:
    // 0xFFFF0004 gives 4.
    QVERIFY(CMainFrame::ListRowPositions({0xFFFF0004u, 0xFFFF0000u}, positions));
    QCOMPARE(positions, (std::vector<int>{4, 0}));
    positions = {7};
    // One row of another form refuses the whole selection, even though the first is valid, and the
    // caller's vector keeps its old content.
    QVERIFY(!CMainFrame::ListRowPositions({0xFFFF0001u, 0x00020003u}, positions));
    QCOMPARE(positions, std::vector<int>{7});
  }

  void lowerLimitTrimsTheShownChannel_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("kept");
    QTest::newRow("500 to 100") << "100" << 100;
    QTest::newRow("raised to 1000") << "1000" << 300;
  }
  void lowerLimitTrimsTheShownChannel() {
    QFETCH(QString, limit);
    QFETCH(int, kept);
    Fixture f;
    f.WriteTree();
    f.Create();
    // Replaces the five stored items with 300 and has to come before Show, which reads the file.
    QCOMPARE(Doc(kNews, 300).Save(), std::string());
    f.Show(0);
    QSignalSpy refill(f.frame.get(), &CMainFrame::curDocItemsChanged);
    WhenModal<CChannelPropDlg>([&](CChannelPropDlg* dialog) {
      QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("edit1015"))->text(),
               QStringLiteral("500"));
      dialog->findChild<QLineEdit*>(QStringLiteral("edit1015"))->setText(limit);
      dialog->findChild<QLineEdit*>(QStringLiteral("edit1003"))->setText(QStringLiteral("头条"));
      dialog->accept();
    });
    f.Trigger(cmd::kChannelProperties);
    QCOMPARE(f.frame->m_curDoc.GetItemCount(), kept);
    // These items have no dates, and the trim drops them from the front: with 100 kept, position
    // 99 holds i299 and position 0 holds i200. With 300 kept nothing moves.
    QCOMPARE(f.frame->m_curDoc.GetItem(kept - 1).m_strTitle, std::string("i299"));
    QCOMPARE(OnDisk(kNews).GetItemCount(), kept);
    // The list is refilled only if items were removed; raising the limit to 1000 leaves it as it
    // is.
    QCOMPARE(refill.count(), kept < 300 ? 1 : 0);
    QCOMPARE(f.frame->m_curDoc.m_nMaxItems, limit.toInt());
    // Selecting the channel counted its items; the change of the limit counts them again.
    const QString label = QStringLiteral("头条(%1/%1)").arg(kept);
    QCOMPARE(f.Tree()->NodeOf(0)->text(0), label);
    const ChannelTree saved = Fixture::Saved();
    QCOMPARE(saved.entries[0].strName, Cp("头条"));
    QCOMPARE(saved.entries[0].nMaxNewsNum, limit.toInt());
  }

  // A channel stores its feed's items in feed order, newest first: a lower limit must keep
  // those, shown or not, and never the oldest.
  void aLowerLimitKeepsTheNewestItems_data() {
    QTest::addColumn<bool>("shown");
    QTest::newRow("the shown channel") << true;
    QTest::newRow("another channel") << false;
  }
  void aLowerLimitKeepsTheNewestItems() {
    QFETCH(bool, shown);
    Fixture f;
    f.WriteTree();
    f.Create();
    CRssDoc dated = Doc(kNews, 30);
    for (int i = 0; i < 30; ++i) {
      // The day falls as the index rises: i0 is 30 March and i29 is 1 March. A limit of 10 must
      // therefore keep i0 to i9, unlike the undated items of the test before, where the end of the
      // list stays.
      dated.GetItem(i).m_strPubDate =
          "Sat, " + std::to_string(30 - i) + " Mar 2024 08:00:00 GMT";  // i0 is the newest
    }
    QCOMPARE(dated.Save(), std::string());
    f.Show(shown ? 0 : 1);
    f.Tree()->setCurrentItem(f.Tree()->NodeOf(0));
    // Puts the document of 科技 back as the shown one after 要闻 was selected, so the properties
    // change a channel whose items are not on show.
    if (!shown) f.frame->m_curDoc = OnDisk(kTech);
    WhenModal<CChannelPropDlg>([&](CChannelPropDlg* dialog) {
      dialog->findChild<QLineEdit*>(QStringLiteral("edit1015"))->setText(QStringLiteral("10"));
      dialog->accept();
    });
    f.Trigger(cmd::kChannelProperties);
    QCOMPARE(Titles(OnDisk(kNews)), std::string("i0 i1 i2 i3 i4 i5 i6 i7 i8 i9 "));
    if (shown) QCOMPARE(Titles(f.frame->m_curDoc), std::string("i0 i1 i2 i3 i4 i5 i6 i7 i8 i9 "));
    QCOMPARE(f.Tree()->NodeOf(0)->text(0), QStringLiteral("要闻(10/10)"));
  }

  void clearingEmptiesTheChannel_data() {
    QTest::addColumn<bool>("shown");
    QTest::newRow("the shown channel") << true;
    QTest::newRow("another channel") << false;
  }
  // A clear empties the channel and forgets its validators with its items, so the next update
  // brings the feed's items back as new even from a server that would answer 304.
  void clearingEmptiesTheChannel() {
    QFETCH(bool, shown);
    HttpTestServer server;
    HttpTestServer::Response feed;
    feed.body = FeedXml(5);
    // Gives the server a validator to match, so a repeated request that still carried it could be
    // answered 304.
    feed.etag = "\"v1\"";
    server.Serve("/tech.xml", feed);
    const std::string tech = server.Url("/tech.xml");
    Fixture f;
    // The served address takes the place of kTech, so channel 1 can really be updated.
    f.WriteTree(tech);
    f.Create();
    f.Tree()->setCurrentItem(f.Tree()->NodeOf(1));
    f.Trigger(cmd::kUpdateChannel);  // stores the validators
    QTRY_VERIFY_WITH_TIMEOUT(!f.frame->Updates().AnyBusy(), 10000);
    QCOMPARE(server.Hits("/tech.xml"), 1);
    if (shown) {
      f.Show(1);
    } else {
      // The list shows another channel than the selected one (as while search results show).
      f.Show(0);
      // Without its signals the tree changes its selection unnoticed by the frame, which goes on
      // holding the document of channel 0.
      const QSignalBlocker quiet(f.Tree());
      f.Tree()->setCurrentItem(f.Tree()->NodeOf(1));
    }
    f.Trigger(cmd::kClearChannel);
    // Clearing asks no question, unlike deleting.
    QVERIFY(f.messages.texts.isEmpty());
    QCOMPARE(f.Tree()->NodeOf(1)->text(0), QStringLiteral("科技(0/0)"));
    QCOMPARE(OnDisk(tech).GetItemCount(), 0);
    // The emptied file still names its channel; only the items and validators go.
    QCOMPARE(OnDisk(tech).m_strUrl, tech);
    // When another channel is shown, its five items in memory must not be touched by the clear.
    QCOMPARE(f.frame->m_curDoc.GetItemCount(), shown ? 0 : 5);
    QCOMPARE(OnDisk(kNews).GetItemCount(), 5);
    QCOMPARE(Fixture::Saved().entries[1].nAllNewsNum, 0);

    f.Trigger(cmd::kUpdateChannel);
    QTRY_VERIFY_WITH_TIMEOUT(!f.frame->Updates().AnyBusy(), 10000);
    QCOMPARE(server.Hits("/tech.xml"), 2);
    // A second request with no 304 shows that the validator was not sent again, so the full feed
    // came back.
    QCOMPARE(server.NotModifiedHits("/tech.xml"), 0);
    QCOMPARE(OnDisk(tech).GetItemCount(), 5);
    QCOMPARE(OnDisk(tech).GetUnreadCount(), 5);
    QCOMPARE(f.Tree()->NodeOf(1)->text(0), QStringLiteral("科技(5/5)"));
  }

  void aNewGroupGoesToTheEndAndIsSelected() {
    Fixture f;
    f.WriteTree();
    f.Create();
    WhenModal<CNewGroupDlg>([](CNewGroupDlg* dialog) {
      // The spaces around the name are dropped: the tree is expected to show 科学 without them.
      dialog->findChild<QLineEdit*>(QStringLiteral("edit1001"))->setText(QStringLiteral(" 科学 "));
      dialog->accept();
    });
    f.Trigger(cmd::kNewGroup);
    QCOMPARE(f.Tree()->topLevelItemCount(), 4);
    QCOMPARE(f.Top(3)->text(0), QStringLiteral("科学"));
    // The new group becomes the current node, so a command that follows acts on it.
    QCOMPARE(f.Tree()->currentItem(), f.Top(3));
    QCOMPARE(Fixture::Saved().roots.size(), size_t(4));
  }
};

int main(int argc, char** argv) {
  // Clears the proxy variables in both spellings before the application starts, so requests to the
  // local test server do not go through a proxy.
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
    unsetenv(name);
  QApplication app(argc, argv);
  MainFrameChannelsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_frame_channels_test.moc"
