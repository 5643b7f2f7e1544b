/*
 * Checks how a CRssDoc merges a fresh document into a stored one and how its item list is trimmed,
 * edited and cleared. Small helpers build items and documents from bare link strings, and most
 * tests then compare the links left in m_items, in order. Position stands for age: the front item
 * is the oldest, so the order in which a test passes its links decides what a trim drops.
 */
#include "store/rss_doc.h"

#include <gtest/gtest.h>

#include "store/item_identity.h"

namespace {

// The hash is computed from the link as it stands, so a test that wants a missing or stale hash
// has to overwrite m_nLinkHash afterwards.
RssItem Item(const std::string& link, int read = 0) {
  RssItem item;
  item.m_strLink = link;
  item.m_strTitle = "title of " + link;
  item.m_nLinkHash = LinkHash(link);
  item.m_bRead = read;
  return item;
}

// Links go in from oldest to newest and all start unread. The default limit of INT_MAX keeps
// trimming out of tests that are not about it.
CRssDoc DocWithLinks(std::initializer_list<std::string> links, int limit = INT_MAX) {
  CRssDoc doc;
  doc.SetMaxItems(limit);
  for (const std::string& link : links)
    doc.AddItem(Item(link));
  return doc;
}

// Keeps the array order, so comparing the result checks positions as well as which items survived.
std::vector<std::string> Links(const RssItemArray& items) {
  std::vector<std::string> links;
  for (const RssItem& item : items)
    links.push_back(item.m_strLink);
  return links;
}

// The expected values follow from hash = hash * 31 + byte in 32 bits: "abc" gives (97 * 31 + 98) *
// 31 + 99 = 96354. Bytes from 0x80 up must be taken as signed on every platform, so 0xC4 counts as
// -60; unsigned bytes would give other hashes for non-ASCII links.
TEST(LinkHash, MatchesTheStoredHashes) {
  struct Case {
    std::string text;
    int expected;
  } cases[] = {
      {"", 0},
      {"abc", 96354},
      {"\xC4\xE3\xBA\xC3", -1817560},                   // 你好: bytes count as negative values
      {"aaaaaaaa", 312017024},                          // wraps past 2^32
      {"http://example.com/posts/1.html", -541963544},  // wraps to a negative value
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinkHash(c.text), c.expected) << c.text;
}

// 8 stored plus 5 new make 13, so 3 must go to meet the limit of 10, and they come off the front:
// s0, s1 and s2. newItems still lists all five arrivals.
TEST(Merge, WithLimit10And8StoredAnd5NewDropsTheThreeOldest) {
  CRssDoc stored = DocWithLinks({"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"}, 10);
  CRssDoc fresh = DocWithLinks({"n0", "n1", "n2", "n3", "n4"});
  RssItemArray newItems;
  stored.Merge(fresh, newItems);
  EXPECT_EQ(Links(stored.m_items),
            (std::vector<std::string>{"s3", "s4", "s5", "s6", "s7", "n0", "n1", "n2", "n3", "n4"}));
  EXPECT_EQ(Links(newItems), (std::vector<std::string>{"n0", "n1", "n2", "n3", "n4"}));
}

// The fresh document holds the same links in reverse order and unread. Neither its order nor its
// flags may reach the stored items, while the channel header and URL are replaced.
TEST(Merge, NothingNewKeepsItemsAndReadFlagsButTakesTheHeader) {
  CRssDoc stored = DocWithLinks({"a", "b"});
  stored.MarkRead(1);
  stored.m_info.m_strTitle = "old title";
  CRssDoc fresh = DocWithLinks({"b", "a"});
  fresh.m_strUrl = "http://feed";
  fresh.m_info.m_strTitle = "new title";
  fresh.m_info.m_strImageHeight = "31";
  RssItemArray newItems;
  stored.Merge(fresh, newItems);
  EXPECT_TRUE(newItems.empty());
  EXPECT_EQ(Links(stored.m_items), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(stored.GetItem(1).m_bRead, 1);
  EXPECT_EQ(stored.m_info.m_strTitle, "new title");
  EXPECT_EQ(stored.m_info.m_strImageHeight, "31");
  EXPECT_EQ(stored.m_strUrl, "http://feed");
}

TEST(Merge, NewItemsAreUnreadCopiesWithTheirHash) {
  CRssDoc stored = DocWithLinks({"a"});
  CRssDoc fresh;
  fresh.AddItem(Item("b"));
  RssItemArray newItems;
  stored.Merge(fresh, newItems);
  ASSERT_EQ(newItems.size(), 1u);
  EXPECT_EQ(newItems[0].m_bRead, 0);
  EXPECT_EQ(newItems[0].m_nLinkHash, LinkHash("b"));
  EXPECT_EQ(stored.GetItem(1).m_strTitle, "title of b");
}

// Equal link text decides identity, and the hash must not overrule it: a stored hash of 0 or a
// wrong one such as 12345 still matches link "x". The comparison is case sensitive.
TEST(Merge, LinkIdentityRules) {
  struct Case {
    const char* what;
    RssItem stored;
    RssItem fresh;
    bool isNew;
  };
  RssItem zeroHash = Item("x");
  zeroHash.m_nLinkHash = 0;
  RssItem otherHash = Item("x");
  otherHash.m_nLinkHash = 12345;
  const Case cases[] = {
      {"same link", Item("http://a/1"), Item("http://a/1"), false},
      {"letter case differs", Item("http://a/B"), Item("http://a/b"), true},
      {"stored hash 0 compares the text", zeroHash, Item("x"), false},
      {"a stale hash does not split one link", otherHash, Item("x"), false},
  };
  for (const Case& c : cases) {
    CRssDoc stored;
    stored.AddItem(c.stored);
    CRssDoc fresh;
    fresh.AddItem(c.fresh);
    RssItemArray newItems;
    stored.Merge(fresh, newItems);
    EXPECT_EQ(newItems.size(), c.isNew ? 1u : 0u) << c.what;
  }
}

// A fresh item can carry keys of links it was formerly stored under. When one matches, the stored
// item takes over the new link and its hash but keeps its read flag, so the user does not see it
// as unread again. Without a match the stored item stays untouched at position 0 and the fresh one
// is added as new.
TEST(Merge, AStoredLegacyLinkIsTheFreshItem) {
  struct Case {
    const char* what;
    const char* stored;
    const char* legacy;
    bool isNew;
    const char* storedAfter;
  } cases[] = {
      {"legacy link stored", "http://a/?x=1y=2", "http://a/?x=1y=2", false, "http://a/?x=1&y=2"},
      {"other link stored", "http://a/other", "http://a/?x=1y=2", true, "http://a/other"},
      {"no legacy link", "http://a/?x=1y=2", "", true, "http://a/?x=1y=2"},
  };
  for (const Case& c : cases) {
    CRssDoc stored;
    stored.AddItem(Item(c.stored));
    stored.MarkRead(0);
    CRssDoc fresh;
    RssItem item = Item("http://a/?x=1&y=2");
    if (*c.legacy) item.m_legacyKeys.push_back(LinkKey(c.legacy));
    fresh.AddItem(item);
    RssItemArray newItems;
    stored.Merge(fresh, newItems);
    EXPECT_EQ(newItems.size(), c.isNew ? 1u : 0u) << c.what;
    EXPECT_EQ(stored.GetItem(0).m_strLink, c.storedAfter) << c.what;
    EXPECT_EQ(stored.GetItem(0).m_nLinkHash, LinkHash(c.storedAfter)) << c.what;
    EXPECT_EQ(stored.GetItem(0).m_bRead, 1) << c.what;
  }
}

// Three items under a limit of 2 stay three, because a merge that adds nothing does not trim
// either.
TEST(Merge, OverLimitWithNothingNewRemovesNothing) {
  CRssDoc stored = DocWithLinks({"a", "b", "c"}, 2);
  CRssDoc fresh = DocWithLinks({"c"});
  RssItemArray newItems;
  stored.Merge(fresh, newItems);
  EXPECT_EQ(stored.GetItemCount(), 3);
}

TEST(TrimToLimit, DropsTheOldest) {
  CRssDoc doc = DocWithLinks({"a", "b", "c", "d"});
  doc.TrimToLimit(2);
  EXPECT_EQ(Links(doc.m_items), (std::vector<std::string>{"c", "d"}));
  doc.TrimToLimit(5);
  EXPECT_EQ(doc.GetItemCount(), 2);
  // A negative limit acts like 0 and empties the list.
  doc.TrimToLimit(-1);
  EXPECT_EQ(doc.GetItemCount(), 0);
}

TEST(PositionOperations, IgnorePositionsOutsideTheArray) {
  CRssDoc doc = DocWithLinks({"a", "b", "c"});
  // -1 lies just before the first item and 3 just past the last, the two nearest invalid positions
  // for three items.
  for (int pos : {-1, 3}) {
    doc.MarkRead(pos);
    doc.RemoveItem(pos);
  }
  EXPECT_EQ(doc.GetItemCount(), 3);
  EXPECT_EQ(doc.GetUnreadCount(), 3);
  doc.MarkRead(0);
  doc.RemoveItem(1);
  EXPECT_EQ(Links(doc.m_items), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(doc.GetUnreadCount(), 1);
  // AddItem returns the position of the appended item: two items were left, so d lands at 2.
  EXPECT_EQ(doc.AddItem(Item("d")), 2);
}

// The limit survives because it is set apart from the channel's content; a new document starts
// with the largest int, in effect no limit.
TEST(Clear, EmptiesEverythingButTheLimit) {
  CRssDoc doc = DocWithLinks({"a"});
  doc.SetMaxItems(50);
  doc.m_strUrl = "http://x";
  doc.m_info.m_strGenerator = "g";
  doc.Clear();
  EXPECT_EQ(doc.m_nMaxItems, 50);
  EXPECT_TRUE(doc.m_strUrl.empty());
  EXPECT_TRUE(doc.m_info.m_strGenerator.empty());
  EXPECT_EQ(doc.GetItemCount(), 0);
  EXPECT_EQ(CRssDoc().m_nMaxItems, 2147483647);
}

}  // namespace
