#include "shell/news_tip_state.h"

#include <map>

#include <QTest>

#include "platform/code_page.h"
#include "store/rss_doc.h"

namespace {

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

// The three timers on a clock that moves only when the test says so.
class FakeClock : public NewsTipTimers {
 public:
  void StartTimer(int id, int milliseconds) override {
    m_timers[id] = {milliseconds, m_now + milliseconds, ++m_order};
  }
  void StopTimer(int id) override { m_timers.erase(id); }
  bool Running(int id) const { return m_timers.count(id) != 0; }

  // Moves the clock to `time`, firing every timer that comes due on the way, in time order
  // (timers due at the same moment in the order they were started).
  void RunTo(long time) {
    while (true) {
      auto next = m_timers.end();
      for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.due > time) continue;
        if (next == m_timers.end() || it->second.due < next->second.due ||
            (it->second.due == next->second.due && it->second.order < next->second.order))
          next = it;
      }
      if (next == m_timers.end()) break;
      const int id = next->first;
      m_now = next->second.due;
      next->second.due += next->second.period;
      next->second.order = ++m_order;
      m_state->OnTimer(id);
    }
    m_now = time;
  }

  NewsTipState* m_state = nullptr;
  long m_now = 0;

 private:
  struct Timer {
    int period;
    long due;
    int order;
  };
  std::map<int, Timer> m_timers;
  int m_order = 0;
};

// The pop-up as the timeline sees it, on a 1280 x 800 screen with the taskbar at the bottom.
class FakeView : public NewsTipView {
 public:
  bool IsTipVisible() const override { return visible; }
  void ShowTipAt(const QRect& where) override {
    visible = true;
    geometry = where;
    ++shows;
  }
  void KeepTipShown() override { visible = true; }
  void HideTip() override { visible = false; }
  void SetTipOpacity(int alpha) override { opacity = alpha; }
  void RepaintTip() override {}
  bool CursorOverTitle() const override { return overTitle; }
  bool CursorOverTip() const override { return overTip || overTitle; }
  QRect WorkArea() const override { return QRect(0, 0, 1280, 770); }
  QRect ScreenArea() const override { return QRect(0, 0, 1280, 800); }
  bool CanPlaceTip() const override { return canPlace; }
  void Announce(const QString& countLine, const QString& titleLine,
                const std::string& link) override {
    announced << QStringList{countLine, titleLine, QString::fromStdString(link)};
  }

  bool visible = false;
  QRect geometry;
  int shows = 0;
  int opacity = -1;
  bool overTitle = false;
  bool overTip = false;
  bool canPlace = true;
  QList<QStringList> announced;
};

RssItem Item(const char* title, const std::string& link, int hash) {
  RssItem item;
  item.m_strTitle = Cp(title);
  item.m_strLink = link;
  item.m_nLinkHash = hash;
  return item;
}

RssItem Item(const char* title, const std::string& link) {
  return Item(title, link, LinkHash(link));
}

// Three channels, NewsTime 2, ShowNews on, the timeline on a fake clock.
struct Fixture {
  ChannelEntries entries;
  AppSettings settings;
  FakeView view;
  FakeClock clock;
  NewsTipState state{entries, settings, view, clock, QSize(304, 114)};

  Fixture() {
    for (const char* name : {"要闻", "科技新闻频道", "博客"}) {
      ChannelEntry entry;
      entry.strName = Cp(name);
      entries.push_back(entry);
    }
    clock.m_state = &state;
  }
  bool Running(int id) const { return clock.Running(id); }
};

}  // namespace

class NewsTipStateTest : public QObject {
  Q_OBJECT

 private slots:
  void firstNoticeShowsAtOnce() {
    Fixture f;
    f.state.AddNews({Item("台风登陆", "http://news.example/1")}, 0);
    QVERIFY(f.view.visible);
    QCOMPARE(f.view.geometry, QRect(976, 656, 304, 114));
    QCOMPARE(f.view.opacity, 255);
    QCOMPARE(f.state.CurrentIndex(), 0);
    QCOMPARE(f.state.CountLine(), QStringLiteral("\"要闻\"有1条新消息,共有1条新消息。"));
    QCOMPARE(f.state.TitleLine(), QStringLiteral("台风登陆"));
    QCOMPARE(f.entries[0].nNewNewsNum, 1);
    QVERIFY(f.Running(NewsTipTimers::kRotation));
  }

  // A name or title holding bidirectional controls cannot pose as another in the pop-up.
  void bidirectionalControlsAreNotShown() {
    Fixture f;
    f.entries[0].strName = Cp("要\u202E闻");
    f.state.AddNews({Item("live\u202Egpj.exe", "http://news.example/1")}, 0);
    QCOMPARE(f.state.CountLine(), QStringLiteral("\"要闻\"有1条新消息,共有1条新消息。"));
    QCOMPARE(f.state.TitleLine(), QStringLiteral("livegpj.exe"));
  }

  // One notice, NewsTime 2: the close check starts at the first rotation tick (2 s), the fade at
  // the first close-check tick (5 s), 10 lower every half second, gone 13 s after it began.
  void oneNoticeTimeline_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("closeCheck");
    QTest::addColumn<bool>("fade");
    QTest::addColumn<bool>("rotation");
    QTest::addColumn<int>("opacity");
    QTest::newRow("shown") << 0 << true << false << false << true << 255;
    QTest::newRow("before the first rotation") << 1999 << true << false << false << true << 255;
    QTest::newRow("a full cycle: close check") << 2000 << true << true << false << true << 255;
    QTest::newRow("before the close check") << 4999 << true << true << false << true << 255;
    QTest::newRow("fade begins") << 5000 << true << false << true << true << 255;
    QTest::newRow("first fade step") << 5500 << true << false << true << true << 245;
    QTest::newRow("25th step") << 17500 << true << false << true << true << 5;
    QTest::newRow("just before the end") << 17999 << true << false << true << true << 5;
    QTest::newRow("26th tick: gone") << 18000 << false << false << false << false << 5;
  }
  void oneNoticeTimeline() {
    QFETCH(int, at);
    Fixture f;
    f.state.AddNews({Item("台风登陆", "http://news.example/1")}, 0);
    f.clock.RunTo(at);
    QFETCH(bool, visible);
    QCOMPARE(f.view.visible, visible);
    QTEST(f.Running(NewsTipTimers::kCloseCheck), "closeCheck");
    QTEST(f.Running(NewsTipTimers::kFade), "fade");
    QTEST(f.Running(NewsTipTimers::kRotation), "rotation");
    QTEST(f.view.opacity, "opacity");
    // Gone means forgotten: the queue and the channel's count are empty again.
    QCOMPARE(f.state.Tips().size(), visible ? size_t{1} : size_t{0});
    QCOMPARE(f.entries[0].nNewNewsNum, visible ? 1 : 0);
  }

  void mouseOverThePopupDelaysTheFade() {
    Fixture f;
    f.state.AddNews({Item("台风登陆", "http://news.example/1")}, 0);
    f.clock.RunTo(4000);
    f.view.overTip = true;
    f.clock.RunTo(60000);
    QVERIFY(f.view.visible);
    QCOMPARE(f.view.opacity, 255);
    QVERIFY(!f.Running(NewsTipTimers::kFade));
    QVERIFY(f.Running(NewsTipTimers::kCloseCheck));
    f.view.overTip = false;
    f.clock.RunTo(62000);  // the next close-check tick
    QVERIFY(f.Running(NewsTipTimers::kFade));
  }

  void mouseMovementDuringTheFadeMakesItOpaqueAgain() {
    Fixture f;
    f.state.AddNews({Item("台风登陆", "http://news.example/1")}, 0);
    f.clock.RunTo(7000);
    QCOMPARE(f.view.opacity, 215);
    f.state.OnMouseMove();
    QCOMPARE(f.view.opacity, 255);
    QVERIFY(!f.Running(NewsTipTimers::kFade));
    QVERIFY(!f.state.IsClosing());
    f.clock.RunTo(8000);  // the next full cycle checks again
    QVERIFY(f.state.IsClosing());
    QVERIFY(f.Running(NewsTipTimers::kCloseCheck));
    f.clock.RunTo(11000);
    QVERIFY(f.Running(NewsTipTimers::kFade));
  }

  void mouseOverTheTitleStopsTheRotation() {
    Fixture f;
    f.state.AddNews({Item("一", "http://news.example/1"), Item("二", "http://news.example/2")}, 0);
    QCOMPARE(f.state.CurrentIndex(), 0);
    f.view.overTitle = true;
    f.clock.RunTo(10000);
    QCOMPARE(f.state.CurrentIndex(), 0);
    QCOMPARE(f.state.TitleLine(), QStringLiteral("一"));
    QVERIFY(!f.Running(NewsTipTimers::kCloseCheck));  // no cycle was completed
    f.view.overTitle = false;
    f.clock.RunTo(12000);
    QCOMPARE(f.state.TitleLine(), QStringLiteral("二"));
    f.clock.RunTo(14000);
    QCOMPARE(f.state.CurrentIndex(), 0);
    QVERIFY(f.Running(NewsTipTimers::kCloseCheck));
  }

  // Pinned, the pop-up stays and keeps rotating; unpinned, it closes by the usual checks.
  void pinAndUnpin_data() {
    QTest::addColumn<int>("pinAt");
    QTest::addColumn<int>("opacityBefore");
    QTest::newRow("while showing") << 1000 << 255;
    QTest::newRow("during the close check") << 5000 << 255;
    QTest::newRow("while fading") << 7500 << 245;
  }
  void pinAndUnpin() {
    QFETCH(int, pinAt);
    Fixture f;
    f.state.AddNews({Item("一", "http://news.example/1"), Item("二", "http://news.example/2")}, 0);
    f.clock.RunTo(pinAt);
    QTEST(f.view.opacity, "opacityBefore");
    f.state.OnPin();
    QVERIFY(f.state.IsPinned());
    QCOMPARE(f.view.opacity, 255);
    QVERIFY(!f.Running(NewsTipTimers::kCloseCheck));
    QVERIFY(!f.Running(NewsTipTimers::kFade));

    f.clock.RunTo(pinAt + 100000);
    QVERIFY(f.view.visible);
    QCOMPARE(f.view.opacity, 255);
    QVERIFY(!f.Running(NewsTipTimers::kCloseCheck));
    const int indexBefore = f.state.CurrentIndex();
    f.clock.RunTo(pinAt + 102000);
    QVERIFY(f.state.CurrentIndex() != indexBefore);  // still rotating

    const long unpinAt = pinAt + 102000;
    f.state.OnPin();
    QVERIFY(!f.state.IsPinned());
    QVERIFY(f.Running(NewsTipTimers::kCloseCheck));
    // The next full cycle may start the check afresh: the fade comes within 4 + 3 seconds.
    f.clock.RunTo(unpinAt + 7000);
    QVERIFY(f.Running(NewsTipTimers::kFade));
    f.clock.RunTo(unpinAt + 7000 + 13000);
    QVERIFY(!f.view.visible);
  }

  void addNewsDuringTheFadeReturnsToShowing() {
    Fixture f;
    f.state.AddNews({Item("一", "http://news.example/1")}, 0);
    f.clock.RunTo(6000);
    QCOMPARE(f.view.opacity, 235);
    f.state.AddNews({Item("二", "http://tech.example/2")}, 1);
    QCOMPARE(f.view.shows, 1);  // kept, not shown anew
    QCOMPARE(f.view.opacity, 255);
    QVERIFY(!f.Running(NewsTipTimers::kFade));
    QVERIFY(!f.state.IsClosing());
    QCOMPARE(f.state.CurrentIndex(), 0);  // the rotation goes on from where it was
    f.clock.RunTo(8000);
    QCOMPARE(f.state.CountLine(), QStringLiteral("\"科技新闻...\"有1条新消息,共有2条新消息。"));
    QCOMPARE(f.state.TitleLine(), QStringLiteral("二"));
    f.clock.RunTo(10000);  // the next full cycle
    QVERIFY(f.Running(NewsTipTimers::kCloseCheck));
  }

  // A second batch after 一 (http://a.example/1, hash 11) of channel 0.
  void deduplicationAcrossChannels_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("hash");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("tips");
    QTest::addColumn<int>("count0");
    QTest::addColumn<int>("count1");
    QTest::newRow("same link from another channel")
        << "http://a.example/1" << 11 << 1 << 1 << 1 << 0;
    QTest::newRow("same link, same channel") << "http://a.example/1" << 11 << 0 << 1 << 1 << 0;
    QTest::newRow("same hash, other link") << "http://a.example/2" << 11 << 1 << 2 << 1 << 1;
    // One item whatever its stored hash says (store/item_identity.h).
    QTest::newRow("same link, other hash") << "http://a.example/1" << 12 << 1 << 1 << 1 << 0;
    QTest::newRow("link differing in case") << "http://A.example/1" << 11 << 1 << 2 << 1 << 1;
  }
  void deduplicationAcrossChannels() {
    QFETCH(QString, link);
    QFETCH(int, hash);
    QFETCH(int, entry);
    Fixture f;
    f.state.AddNews({Item("一", "http://a.example/1", 11)}, 0);
    f.state.AddNews({Item("二", link.toStdString(), hash)}, entry);
    QTEST(static_cast<int>(f.state.Tips().size()), "tips");
    QTEST(f.entries[0].nNewNewsNum, "count0");
    QTEST(f.entries[1].nNewNewsNum, "count1");
  }

  // Items without a link (a status feed's guid-only posts) are told apart, not taken as one.
  void itemsWithoutALinkAreEachAnnounced() {
    Fixture f;
    f.state.AddNews({Item("一", ""), Item("二", "")}, 0);
    QCOMPARE(static_cast<int>(f.state.Tips().size()), 2);
    QCOMPARE(f.entries[0].nNewNewsNum, 2);
  }

  void itemsRepeatedInOneBatchCountOnce() {
    Fixture f;
    f.state.AddNews({Item("一", "http://a.example/1"), Item("一", "http://a.example/1"),
                     Item("二", "http://a.example/2")},
                    2);
    QCOMPARE(f.state.Tips().size(), size_t{2});
    QCOMPARE(f.entries[2].nNewNewsNum, 2);
    QCOMPARE(f.state.CountLine(), QStringLiteral("\"博客\"有2条新消息,共有2条新消息。"));
  }

  // Nothing is queued or counted, and nothing shows.
  void newsIsIgnored_data() {
    QTest::addColumn<int>("showNews");
    QTest::addColumn<int>("entry");
    QTest::newRow("ShowNews 0") << 0 << 0;
    QTest::newRow("no such record") << 1 << 3;
    QTest::newRow("negative record") << 1 << -1;
  }
  void newsIsIgnored() {
    QFETCH(int, showNews);
    QFETCH(int, entry);
    Fixture f;
    f.settings.m_bShowNews = showNews;
    f.state.AddNews({Item("一", "http://a.example/1")}, entry);
    QVERIFY(!f.view.visible);
    QVERIFY(f.state.Tips().empty());
    for (const ChannelEntry& record : f.entries)
      QCOMPARE(record.nNewNewsNum, 0);
    for (int id : {NewsTipTimers::kCloseCheck, NewsTipTimers::kFade, NewsTipTimers::kRotation})
      QVERIFY(!f.Running(id));
  }

  void closeButtonEndsEverything() {
    Fixture f;
    f.state.AddNews({Item("一", "http://a.example/1")}, 0);
    f.clock.RunTo(2500);
    f.state.OnClose();
    QVERIFY(!f.view.visible);
    QVERIFY(f.state.Tips().empty());
    QCOMPARE(f.entries[0].nNewNewsNum, 0);
    for (int id : {NewsTipTimers::kCloseCheck, NewsTipTimers::kFade, NewsTipTimers::kRotation})
      QVERIFY(!f.Running(id));
    // The same item may come again later and is shown afresh.
    f.state.AddNews({Item("一", "http://a.example/1")}, 0);
    QVERIFY(f.view.visible);
    QCOMPARE(f.state.CurrentIndex(), 0);
  }

  // The rotation period follows NewsTime, read when news arrives; 0 would spin.
  void rotationPeriodFollowsNewsTime_data() {
    QTest::addColumn<int>("newsTime");
    QTest::addColumn<int>("firstCycleAt");
    QTest::newRow("1 s") << 1 << 1000;
    QTest::newRow("5 s") << 5 << 5000;
    QTest::newRow("0 from outside the range") << 0 << 1000;
  }
  void rotationPeriodFollowsNewsTime() {
    QFETCH(int, newsTime);
    QFETCH(int, firstCycleAt);
    Fixture f;
    f.settings.m_nNewsTime = newsTime;
    f.state.AddNews({Item("一", "http://a.example/1")}, 0);
    f.clock.RunTo(firstCycleAt - 1);
    QVERIFY(!f.Running(NewsTipTimers::kCloseCheck));
    f.clock.RunTo(firstCycleAt);
    QVERIFY(f.Running(NewsTipTimers::kCloseCheck));
  }

  // Where the pop-up cannot be placed, each batch goes to the desktop's notifications and
  // leaves nothing queued, so the same links are told again later.
  void withoutAPopupTheBatchIsAnnounced() {
    Fixture f;
    f.view.canPlace = false;
    f.state.AddNews({Item("一", "http://a.example/1"), Item("二", "http://a.example/2")}, 1);
    QCOMPARE(f.view.announced.size(), 1);
    QCOMPARE(f.view.announced[0],
             (QStringList{QStringLiteral("\"科技新闻...\"有2条新消息,共有2条新消息。"),
                          QStringLiteral("一"), QStringLiteral("http://a.example/1")}));
    QVERIFY(!f.view.visible);
    QVERIFY(f.state.Tips().empty());
    QCOMPARE(f.entries[1].nNewNewsNum, 0);
    for (int id : {NewsTipTimers::kCloseCheck, NewsTipTimers::kFade, NewsTipTimers::kRotation})
      QVERIFY(!f.Running(id));
    f.state.AddNews({Item("一", "http://a.example/1")}, 0);
    QCOMPARE(f.view.announced.size(), 2);
  }

  // At most 8 bytes of GB18030, never half a character, then "...".
  void shortChannelName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short Chinese") << "要闻"
                                   << "要闻";
    QTest::newRow("exactly 8 bytes") << "科技新闻"
                                     << "科技新闻";
    QTest::newRow("ASCII, 8 bytes") << "abcdefgh"
                                    << "abcdefgh";
    QTest::newRow("ASCII, 9 bytes") << "abcdefghi"
                                    << "abcdefgh...";
    QTest::newRow("Chinese, 12 bytes") << "科技新闻频道"
                                       << "科技新闻...";
    QTest::newRow("a character across byte 8") << "a科技新闻频"
                                               << "a科技新...";
    QTest::newRow("four-byte characters") << "ab😀😀"
                                          << "ab😀...";
    QTest::newRow("four-byte characters at 8") << "😀😀😀"
                                               << "😀😀...";
  }
  void shortChannelName() {
    QFETCH(QString, name);
    const std::string shortName = ShortChannelName(Cp(name.toUtf8().constData()));
    QVERIFY(shortName.size() <= 11);
    QTEST(QString::fromStdString(AnsiToUtf8(shortName)), "shown");
  }

  void countLineKeepsPercentSignsOfTheName() {
    QCOMPARE(NewsCountLine(Cp("%2%1"), 3, 5),
             QStringLiteral("\"%2%1\"有3条新消息,共有5条新消息。"));
  }

  // On a 1280 x 800 screen.
  void placementBesideTheTaskbar_data() {
    QTest::addColumn<QRect>("work");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("taskbar at the bottom") << QRect(0, 0, 1280, 770) << QPoint(976, 656);
    QTest::newRow("at the right") << QRect(0, 0, 1240, 800) << QPoint(936, 686);
    QTest::newRow("at the left") << QRect(40, 0, 1240, 800) << QPoint(40, 686);
    QTest::newRow("at the top") << QRect(0, 30, 1280, 770) << QPoint(976, 30);
    QTest::newRow("hidden") << QRect(0, 0, 1280, 800) << QPoint(976, 686);
  }
  void placementBesideTheTaskbar() {
    QFETCH(QRect, work);
    QTEST(PlaceNewsTip(work, QRect(0, 0, 1280, 800), QSize(304, 114)), "corner");
  }
};

int RunNewsTipStateTests(int argc, char** argv) {
  NewsTipStateTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "news_tip_state_test.moc"
