#pragma once

// One channel's data file in a state folder of its own, for the tests of the window's saves and
// removals: items named by a word, documents of them, and a summary that shows titles and read
// flags at a glance ("a+ b- " is a read, b unread).

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace stored_channel {

inline const std::string kUrl = "http://example.com/feed.xml";

inline RssItem Item(const std::string& name, int read = 0) {
  RssItem item;
  item.m_strTitle = name;
  item.m_strLink = "http://example.com/" + name;
  item.m_nLinkHash = LinkHash(item.m_strLink);
  item.m_bRead = read;
  return item;
}

inline CRssDoc Doc(std::initializer_list<RssItem> items) {
  CRssDoc doc;
  doc.m_strUrl = kUrl;
  doc.m_info.m_strTitle = "channel";
  for (const RssItem& item : items)
    doc.AddItem(item);
  return doc;
}

inline std::string Summary(const CRssDoc& doc) {
  std::string out;
  for (const RssItem& item : doc.m_items)
    out += item.m_strTitle + (item.m_bRead ? "+ " : "- ");
  return out;
}

class StoredChannelTest : public ::testing::Test {
 protected:
  StoredChannelTest() : home_("GLEANPOST_HOME", dir_.Path()) { EnsureDirectory(GetDataDir()); }

  // The channel's data file as it now is.
  static CRssDoc OnDisk() {
    CRssDoc doc;
    EXPECT_EQ(doc.ReadDataFile(DataFilePath(kUrl)), "");
    return doc;
  }

  TempDir dir_;
  EnvGuard home_;
};

}  // namespace stored_channel
