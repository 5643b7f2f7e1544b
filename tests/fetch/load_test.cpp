/*
 * Checks where CRssDoc::Load gets a feed from: the text it is given, else the data file stored for
 * the address, else a download. The fixture points the program's home at a temporary directory and
 * serves a two-item feed from a local server. Stored and served items have different links, so a
 * test can tell the source from the link, and the server's hit count shows whether the network was
 * used. Failures are checked by the message Load returns.
 */
#include <gtest/gtest.h>

#include "fetch/download.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/data_file_bytes.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace {

const std::string kFeed =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss><channel><title>served</title>"
    "<item><title>one</title><link>http://x/1</link><pubDate>Tue, 02 Jan 2024 08:00:00 "
    "GMT</pubDate></item>"
    "<item><title>two</title><link>http://x/2</link><pubDate>Mon, 01 Jan 2024 08:00:00 "
    "GMT</pubDate></item>"
    "</channel></rss>";

class LoadTest : public ::testing::Test {
 protected:
  LoadTest() : home_("GLEANPOST_HOME", dir_.Path()) {
    EnsureDirectory(GetDataDir());
    HttpTestServer::Response r;
    r.body = kFeed;
    server_.Serve("/feed.xml", r);
  }

  std::string FeedUrl() const { return server_.Url("/feed.xml"); }

  // A data file for the feed's address holding one item of its own.
  void StoreOneItem() {
    // Save is given no path, so the address has to be set first; the file is then found through
    // DataFilePath of the same address.
    CRssDoc stored;
    stored.m_strUrl = FeedUrl();
    RssItem item;
    item.m_strLink = "http://stored/1";
    stored.AddItem(item);
    ASSERT_EQ(stored.Save(), "");
  }

  // The order matters: home_ is built from dir_.Path(), so dir_ has to be declared before it.
  TempDir dir_;
  EnvGuard home_;
  HttpTestServer server_;
};

TEST_F(LoadTest, GivenTextIsParsedAndTheFileNeverTouched) {
  // A stored file is put in place first, so the test shows that given text wins over it.
  StoreOneItem();
  const std::string before = ReadFileBytes(DataFilePath(FeedUrl()));
  CRssDoc doc;
  ASSERT_EQ(doc.Load(FeedUrl(), kFeed, 1), "");
  EXPECT_EQ(doc.GetItemCount(), 1);
  EXPECT_EQ(doc.GetItem(0).m_strLink, "http://x/1");
  EXPECT_EQ(doc.m_strUrl, FeedUrl());
  EXPECT_EQ(doc.m_nMaxItems, 1);
  EXPECT_EQ(ReadFileBytes(DataFilePath(FeedUrl())), before);
  EXPECT_EQ(server_.Hits("/feed.xml"), 0);
}

TEST_F(LoadTest, ExistingFileIsReadWithoutDownloading) {
  StoreOneItem();
  CRssDoc doc;
  // An empty text means none was given, which sends Load to the stored file.
  ASSERT_EQ(doc.Load(FeedUrl(), "", 500), "");
  ASSERT_EQ(doc.GetItemCount(), 1);
  EXPECT_EQ(doc.GetItem(0).m_strLink, "http://stored/1");
  EXPECT_EQ(server_.Hits("/feed.xml"), 0);
}

TEST_F(LoadTest, NoFileDownloadsAndParses) {
  CRssDoc doc;
  ASSERT_EQ(doc.Load(FeedUrl(), "", 500), "");
  EXPECT_EQ(doc.GetItemCount(), 2);
  EXPECT_EQ(doc.m_info.m_strTitle, "served");
  EXPECT_EQ(server_.Hits("/feed.xml"), 1);
  EXPECT_FALSE(FileExists(DataFilePath(FeedUrl())));  // loading writes nothing
}

TEST_F(LoadTest, NoFileAndNoNetworkGivesTheConnectionMessage) {
  CRssDoc doc;
  doc.m_info.m_strTitle = "kept";
  // The .invalid domain is reserved and never resolves, so this fails without depending on the
  // outside network.
  EXPECT_EQ(doc.Load("http://no-such-host.invalid/rss", "", 500),
            Utf8ToAnsi("连接失败！\n请查看网络连接稍后再试。", true));
  // A title set beforehand shows that a failed download leaves the document's contents alone.
  EXPECT_EQ(doc.m_info.m_strTitle, "kept");
}

TEST_F(LoadTest, DownloadedTextThatIsNoFeedIsRefused) {
  HttpTestServer::Response r;
  r.body = "<html><body>a page</body></html>";
  server_.Serve("/page", r);
  CRssDoc doc;
  EXPECT_EQ(doc.Load(server_.Url("/page"), "", 500), Utf8ToAnsi("不是有效RSS文件格式。", true));
}

// A failing status is said, and its body is never the feed, even when it is one.
TEST_F(LoadTest, AFailingStatusIsRefusedWhateverItsBody) {
  HttpTestServer::Response r;
  r.status = 404;
  // This body would parse into two items, so the count of 0 below shows that the status alone
  // decided.
  r.body = kFeed;
  server_.Serve("/missing", r);
  CRssDoc doc;
  EXPECT_EQ(doc.Load(server_.Url("/missing"), "", 500),
            Utf8ToAnsi("服务器返回 404（找不到该频道）。", true));
  EXPECT_EQ(doc.GetItemCount(), 0);
}

TEST_F(LoadTest, UnreadableFileIsReportedAndKeepsWhatWasRead) {
  StoreOneItem();
  const std::string path = DataFilePath(FeedUrl());
  const std::string bytes = ReadFileBytes(path);
  WriteFileBytes(path, CutInsideTheItems(bytes, 3));
  CRssDoc doc;
  EXPECT_EQ(doc.Load(FeedUrl(), "", 500), Utf8ToAnsi("读取文件失败！", true));
  EXPECT_EQ(doc.m_strUrl, FeedUrl());
  EXPECT_EQ(doc.GetItemCount(), 0);
  // A damaged file is reported and not replaced by a download, although the server could have
  // answered.
  EXPECT_EQ(server_.Hits("/feed.xml"), 0);
}

}  // namespace
