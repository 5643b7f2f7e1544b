#include "store/read_flag_save.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "store/item_identity.h"
#include "store/item_removal.h"
#include "store/read_flag_observer.h"
#include "store/store_texts.h"
#include "store/stored_channel_fixture.h"

using namespace stored_channel;

namespace {

class SaveReadFlagsTest : public StoredChannelTest {};

}  // namespace

// The window loaded a, b; a worker then merged c and d into the file (dropping nothing). The
// user read a. A blind save of the window's copy would drop c and d.
TEST_F(SaveReadFlagsTest, KeepsItemsAWorkerMergedMeanwhile) {
  ASSERT_EQ(Doc({Item("a", 0), Item("b", 1), Item("c", 0), Item("d", 0)}).Save(), "");
  CRssDoc shown = Doc({Item("a"), Item("b", 1)});
  shown.MarkRead(0);

  ASSERT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(OnDisk()), "a+ b+ c- d- ");
  EXPECT_EQ(Summary(shown), "a+ b+ c- d- ");  // the window now shows what the file holds
}

// A worker trimmed the oldest item away; the window's copy must not bring it back.
TEST_F(SaveReadFlagsTest, DoesNotBringBackTrimmedItems) {
  ASSERT_EQ(Doc({Item("b", 0), Item("c", 0)}).Save(), "");
  CRssDoc shown = Doc({Item("a", 0), Item("b", 0)});
  shown.MarkRead(1);
  shown.SetMaxItems(2);

  ASSERT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(OnDisk()), "b+ c- ");
  EXPECT_EQ(shown.m_nMaxItems, 2);
}

TEST_F(SaveReadFlagsTest, WithoutADataFileWritesTheDocument) {
  CRssDoc shown = Doc({Item("a", 1)});
  ASSERT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(OnDisk()), "a+ ");
}

TEST_F(SaveReadFlagsTest, ReadOnlyFileIsRefusedAndLeftWhole) {
  ASSERT_EQ(Doc({Item("a", 0), Item("c", 0)}).Save(), "");
  chmod(DataFilePath(kUrl).c_str(), 0444);
  CRssDoc shown = Doc({Item("a")});
  shown.MarkRead(0);

  EXPECT_NE(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(shown), "a+ ");  // unchanged on failure
  EXPECT_EQ(Summary(OnDisk()), "a- c- ");
}

TEST_F(SaveReadFlagsTest, EmptyDocumentIsRefused) {
  CRssDoc empty;
  EXPECT_NE(SaveReadFlags(empty), "");
}

// A flag belongs to one item: items without a link, and items that share one, each keep their
// own (the save once matched them by link, so one read item made all of them read).
TEST_F(SaveReadFlagsTest, EachItemKeepsItsOwnFlag) {
  struct Case {
    const char* what;
    std::vector<RssItem> items;
  };
  const auto linkless = [](const std::string& name) {
    RssItem item = Item(name);
    item.m_strLink.clear();
    item.m_nLinkHash = 0;
    item.m_strDescription = "text of " + name;
    return item;
  };
  const auto sharing = [](const std::string& name) {
    RssItem item = Item(name);
    item.m_strLink = "http://example.com/status";
    item.m_nLinkHash = LinkHash(item.m_strLink);
    item.m_strGuid = "status-" + name;
    return item;
  };
  const Case cases[] = {
      {"without links", {linkless("a"), linkless("b"), linkless("c"), linkless("d")}},
      {"sharing a link", {sharing("a"), sharing("b"), sharing("c"), sharing("d")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRssDoc stored = Doc({});
    for (const RssItem& item : c.items)
      stored.AddItem(item);
    ASSERT_EQ(stored.Save(), "");

    CRssDoc shown = OnDisk();
    shown.MarkRead(1);  // the user opened b
    ASSERT_EQ(SaveReadFlags(shown), "");
    EXPECT_EQ(Summary(OnDisk()), "a- b+ c- d- ");
    shown.MarkRead(3);
    ASSERT_EQ(SaveReadFlags(shown), "");
    EXPECT_EQ(Summary(OnDisk()), "a- b+ c- d+ ");
    // A search row names its item by key, so marking c there leaves its twins alone.
    ASSERT_EQ(MarkStoredItems(kUrl, {ItemKey(c.items[2])}, 1), "");
    EXPECT_EQ(Summary(OnDisk()), "a- b+ c+ d+ ");
  }
}

// The window loaded a- b+ c-. Since then a search row read a and the tool marked b unread; the
// window itself read c and unread nothing. Its save writes c alone: a and b stay as others left
// them, also when the file holds the items at other positions (a worker merged one in front).
TEST_F(SaveReadFlagsTest, WritesOnlyTheFlagsTheWindowChanged) {
  struct Case {
    const char* name;
    CRssDoc file;
    const char* expected;
  };
  const Case cases[] = {
      {"same order", Doc({Item("a", 1), Item("b", 0), Item("c", 0)}), "a+ b- c+ "},
      {"shifted", Doc({Item("new"), Item("a", 1), Item("b", 0), Item("c", 0)}), "new- a+ b- c+ "},
      {"c trimmed away", Doc({Item("a", 1), Item("b", 0)}), "a+ b- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.file.Save(), "");
    CRssDoc shown = Doc({Item("a", 0), Item("b", 1), Item("c", 0)});
    shown.MarkRead(2);

    ASSERT_EQ(SaveReadFlags(shown), "");
    EXPECT_EQ(Summary(OnDisk()), c.expected);
    EXPECT_EQ(Summary(shown), c.expected);
  }
}

// A save leaves nothing pending: the window's copy, stale again after the tool unread c, saves
// without turning c back.
TEST_F(SaveReadFlagsTest, ASavedChangeIsNotWrittenAgain) {
  ASSERT_EQ(Doc({Item("a"), Item("c")}).Save(), "");
  CRssDoc shown = Doc({Item("a"), Item("c")});
  shown.MarkRead(1);
  ASSERT_EQ(SaveReadFlags(shown), "");
  ASSERT_EQ(MarkStoredLinks(kUrl, {Item("c").m_strLink}, 0), "");

  ASSERT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(OnDisk()), "a- c- ");
  EXPECT_EQ(Summary(shown), "a- c- ");
}

TEST_F(SaveReadFlagsTest, AnItemMarkedUnreadByTheWindowBecomesUnread) {
  ASSERT_EQ(Doc({Item("a", 1), Item("b", 1)}).Save(), "");
  CRssDoc shown = Doc({Item("a", 1), Item("b", 1)});
  shown.SetRead(1, 0);

  ASSERT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(Summary(OnDisk()), "a+ b- ");
}

TEST_F(SaveReadFlagsTest, TheChannelsEncodingChoiceSurvivesTheSave) {
  ASSERT_EQ(Doc({Item("a")}).Save(), "");
  CRssDoc shown = Doc({Item("a")});
  shown.m_strEncoding = "Big5";
  shown.MarkRead(0);
  ASSERT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(shown.m_strEncoding, "Big5");
}

// A data file that does not read whole is never written over by any save of the window or any
// marking: the caller hears "读取文件失败！" and the file keeps every byte.
TEST_F(SaveReadFlagsTest, AFileThatDoesNotReadWholeIsLeftByteForByte) {
  const std::string path = DataFilePath(kUrl);
  CRssDoc whole = Doc({Item("a"), Item("b"), Item("c")});
  ASSERT_EQ(whole.Save(), "");
  const std::string good = ReadFileBytes(path);
  std::string badMagic = good;
  badMagic[5] ^= 0x20;
  const std::pair<const char*, std::string> damages[] = {
      {"bad magic", badMagic},
      {"truncated", good.substr(0, good.size() - 7)},
      {"another channel's",
       [] {
         CRssDoc other = Doc({Item("z")});
         other.m_strUrl = "http://example.com/other.xml";
         EXPECT_EQ(other.WriteDataFile(DataFilePath("http://example.com/scratch.xml")), "");
         return ReadFileBytes(DataFilePath("http://example.com/scratch.xml"));
       }()},
  };
  const std::pair<const char*, std::function<std::string()>> saves[] = {
      {"SaveReadFlags",
       [] {
         CRssDoc shown = Doc({Item("a"), Item("b")});
         shown.MarkRead(0);
         return SaveReadFlags(shown);
       }},
      {"RemoveItemsByKey",
       [] {
         CRssDoc shown = Doc({Item("a")});
         return RemoveItemsByKey(shown, {ItemKey(Item("a"))});
       }},
      {"ClearDataFile",
       [] {
         CRssDoc shown = Doc({Item("a")});
         return ClearDataFile(shown);
       }},
      {"MarkStoredChannelRead", [] { return MarkStoredChannelRead(kUrl); }},
      {"MarkStoredLinks", [] { return MarkStoredLinks(kUrl, {Item("a").m_strLink}, 1); }},
  };
  for (const auto& [damage, bytes] : damages) {
    for (const auto& [name, save] : saves) {
      SCOPED_TRACE(std::string(damage) + " / " + name);
      ASSERT_TRUE(WriteFileAtomically(path, bytes));
      EXPECT_EQ(save(), store_texts::ReadFileFailed());
      EXPECT_EQ(ReadFileBytes(path), bytes);
    }
  }
}

TEST_F(SaveReadFlagsTest, MarkingTheStoredChannelCountsWhatItChanged) {
  ASSERT_EQ(Doc({Item("a", 1), Item("b"), Item("c")}).Save(), "");
  int changed = -1;
  CRssDoc result;
  ASSERT_EQ(MarkStoredLinks(kUrl, {Item("a").m_strLink, Item("b").m_strLink, "gone"}, 0, &changed,
                            &result),
            "");
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(Summary(result), "a- b- c- ");
  ASSERT_EQ(MarkStoredChannelRead(kUrl, &changed, &result), "");
  EXPECT_EQ(changed, 3);
  EXPECT_EQ(Summary(OnDisk()), "a+ b+ c+ ");
  EXPECT_EQ(result.GetUnreadCount(), 0);

  // A channel never fetched has nothing to mark, and no file is made for it.
  ASSERT_EQ(MarkStoredChannelRead("http://example.com/never.xml", &changed), "");
  EXPECT_EQ(changed, 0);
  EXPECT_FALSE(FileExists(DataFilePath("http://example.com/never.xml")));
}

namespace {

// Records what the read-flag observer heard, and what the file held when it heard it.
struct HeardFlags {
  std::string url;
  std::string flags;     // "key+ key- " of the changes heard
  std::string fileThen;  // Summary of the file when the observer was called ("" : none)
  std::string answer;    // what the observer answers
  int calls = 0;
};

class ReadFlagObserverTest : public StoredChannelTest {
 protected:
  void SetUp() override {
    SetReadFlagObserver([this](const std::string& url, const std::vector<ReadFlagChange>& c) {
      ++heard_.calls;
      heard_.url = url;
      for (const ReadFlagChange& change : c)
        heard_.flags += change.key + (change.read ? "+ " : "- ");
      if (FileExists(DataFilePath(kUrl))) heard_.fileThen = Summary(OnDisk());
      return heard_.answer;
    });
  }
  void TearDown() override { SetReadFlagObserver(nullptr); }
  HeardFlags heard_;
};

}  // namespace

// Every way a flag reaches a data file is heard, with just the flags it changes, before the
// file takes them (the sync's journal must have a change before the data file does); an error of
// the observer keeps the file as it was.
TEST_F(ReadFlagObserverTest, EveryFlagIsHeardBeforeTheFileTakesIt) {
  struct Case {
    const char* what;
    bool fileThere;
    std::function<std::string()> mark;
    const char* heard;  // the flags heard
    const char* after;  // the file after a successful change
  };
  const Case cases[] = {
      {"the window's save", true,
       [] {
         CRssDoc shown = Doc({Item("a"), Item("b", 1), Item("c")});
         shown.MarkRead(0);
         shown.SetRead(1, 1);  // already read in the file: nothing to hear
         return SaveReadFlags(shown);
       },
       "lhttp://example.com/a+ ", "a+ b+ c- "},
      {"the window's save without a file", false,
       [] {
         CRssDoc shown = Doc({Item("a"), Item("b")});
         shown.MarkRead(1);
         return SaveReadFlags(shown);
       },
       "lhttp://example.com/b+ ", "a- b+ "},
      {"全部标记为已读", true, [] { return MarkStoredChannelRead(kUrl); },
       "lhttp://example.com/a+ lhttp://example.com/c+ ", "a+ b+ c+ "},
      {"mark-unread --link", true,
       [] {
         return MarkStoredLinks(kUrl, {"http://example.com/b", "http://x/none"}, 0);
       },
       "lhttp://example.com/b- ", "a- b- c- "},
      {"a search row", true,
       [] { return MarkStoredItems(kUrl, {LinkKey("http://example.com/c")}, 1); },
       "lhttp://example.com/c+ ", "a- b+ c+ "},
  };
  for (const Case& c : cases) {
    for (const bool refuse : {false, true}) {
      std::remove(DataFilePath(kUrl).c_str());
      if (c.fileThere) {
        ASSERT_EQ(Doc({Item("a"), Item("b", 1), Item("c")}).Save(), "");
      }
      heard_ = HeardFlags();
      heard_.answer = refuse ? "journal full" : "";
      const std::string before = c.fileThere ? Summary(OnDisk()) : "";
      const std::string error = c.mark();
      EXPECT_EQ(heard_.calls, 1) << c.what;
      EXPECT_EQ(heard_.url, kUrl) << c.what;
      EXPECT_EQ(heard_.flags, c.heard) << c.what;
      EXPECT_EQ(heard_.fileThen, before) << c.what << ": heard after the write";
      if (refuse) {
        EXPECT_EQ(error, "journal full") << c.what;
        EXPECT_EQ(FileExists(DataFilePath(kUrl)), c.fileThere) << c.what;
        if (c.fileThere) {
          EXPECT_EQ(Summary(OnDisk()), before) << c.what;
        }
      } else {
        EXPECT_EQ(error, "") << c.what;
        EXPECT_EQ(Summary(OnDisk()), c.after) << c.what;
      }
    }
  }
}

// A change that changes no flag is not heard (and writes nothing).
TEST_F(ReadFlagObserverTest, NothingChangedIsNothingHeard) {
  ASSERT_EQ(Doc({Item("a", 1), Item("b", 1)}).Save(), "");
  EXPECT_EQ(MarkStoredChannelRead(kUrl), "");
  CRssDoc shown = Doc({Item("a", 1)});
  EXPECT_EQ(SaveReadFlags(shown), "");
  EXPECT_EQ(heard_.calls, 0);
}
