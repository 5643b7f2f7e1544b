// The sync as an update worker's first step, against a stand-in service: the messages the frame
// gets (those of a feed's update), the tree's changes handed over before the channels' messages,
// a failure told once with every file as it was, and a sync that leaves the account to another.

#include "sync/sync_update_step.h"

#include <gtest/gtest.h>

#include "fetch/update_test_support.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/data_file_name.h"
#include "support/data_file_bytes.h"
#include "sync/sync_texts.h"

namespace {

// One account's server: a tree, articles with flags, and a failure on demand.
class StandInService : public SyncService {
 public:
  std::string Login() override { return Fail(); }
  std::string GetServerInfo(ServerInfo&) override { return Fail(); }
  std::string GetTree(RemoteTree& tree) override {
    tree = tree_;
    return Fail();
  }
  std::string GetArticlesSince(int feedId, long long sinceId,
                               std::vector<RemoteArticle>& articles) override {
    for (const RemoteArticle& a : articles_)
      if (a.id > sinceId && (feedId == 0 || a.feedId == feedId)) articles.push_back(a);
    return Fail();
  }
  std::string GetUnreadArticles(int feedId, std::vector<RemoteArticleRef>& articles) override {
    for (const RemoteArticle& a : articles_)
      if (a.unread && (feedId == 0 || a.feedId == feedId)) articles.push_back({a.id, a.feedId});
    return Fail();
  }
  std::string GetRecentlyRead(long long, std::vector<RemoteArticleRef>&) override { return Fail(); }
  std::string HasArticlesAfter(int, long long, bool& has) override {
    has = false;
    return Fail();
  }
  std::string SetRead(const std::vector<long long>&, bool) override { return Fail(); }
  std::string MarkFeedRead(int) override { return Fail(); }
  std::string Subscribe(const std::string&, int, const FeedLogin&, int&, std::string&) override {
    return Fail();
  }
  std::string Unsubscribe(int) override { return Fail(); }
  int RequestCount() const override { return requests_; }

  RemoteTree tree_;
  std::vector<RemoteArticle> articles_;
  std::string failure_;  // code page

 private:
  std::string Fail() {
    ++requests_;
    return failure_;
  }
  int requests_ = 0;
};

// The frame's tree as the step's sink: places the channels the steps add after the records it
// has, and keeps what it was handed.
class TreeSink : public SyncTreeSink {
 public:
  explicit TreeSink(ChannelTree& tree) : tree_(tree) {}
  void ApplySyncedTree(const std::vector<TreeChange>& changes,
                       std::map<int, int>& recordOfFeed) override {
    ++calls_;
    const size_t before = tree_.entries.size();
    ApplyTreeChanges(tree_, changes);
    for (size_t j = before; j < tree_.entries.size(); ++j)
      recordOfFeed[tree_.entries[j].nSyncFeedId] = static_cast<int>(j);
  }
  int calls_ = 0;

 private:
  ChannelTree& tree_;
};

RemoteArticle Article(long long id, int feed, bool unread) {
  RemoteArticle a;
  a.id = id;
  a.feedId = feed;
  a.guid = "guid-" + std::to_string(id);
  a.title = "文章" + std::to_string(id);
  a.link = "http://site/" + std::to_string(id);
  a.updated = 1797933600 + id;
  a.unread = unread;
  return a;
}

class SyncUpdateStepTest : public ::testing::Test {
 protected:
  SyncUpdateStepTest() {
    service_->tree_.categories = {{1, "科技"}};
    service_->tree_.feeds = {{7, "甲", "http://f/7", 1, 1}};
    service_->articles_ = {Article(10, 7, true), Article(11, 7, false)};
    ChannelEntry local;
    local.strName = "local";
    local.strLink = "http://local/";
    tree_.AddChannel(local, &tree_.AddGroup("mine", true));
    account_.serverUrl = "https://rss.example.org/tt-rss/";
    account_.user = "me";
    connection_ = std::make_shared<SyncConnection>(
        account_, SyncSecrets{"pw", ""},
        [this](const SyncAccount&, const SyncSecrets&,
               std::shared_ptr<const std::atomic<bool>>) -> std::unique_ptr<SyncService> {
          ++made_;
          return std::move(service_);
        });
  }

  std::vector<std::string> Run() {
    SyncOptions options;
    options.account = SyncStateKey(account_);
    options.serverUrl = account_.serverUrl;
    options.rootName = SyncGroupName(account_);
    RecordingFrame frame;
    SyncUpdateStep(connection_, tree_, options, sink_).Run(frame);
    return frame.Lines();
  }

  StateFolder state_;
  std::unique_ptr<StandInService> service_ = std::make_unique<StandInService>();
  SyncAccount account_;
  std::shared_ptr<SyncConnection> connection_;
  ChannelTree tree_;
  TreeSink sink_{tree_};
  int made_ = 0;
};

TEST_F(SyncUpdateStepTest, ChannelsOfTheServerComeWithTheMessagesOfAnUpdate) {
  StandInService* service = service_.get();
  // The first sync: the account's group appears, then its channel's update.
  EXPECT_EQ(Run(), (std::vector<std::string>{"1125 1 0", "1128 1 2", "1126 http://f/7 1 2",
                                             "1127 1", "1125 1 1"}));
  EXPECT_EQ(sink_.calls_, 1);
  ASSERT_EQ(tree_.entries.size(), 2u);
  EXPECT_EQ(tree_.entries[1].nSyncFeedId, 7);

  // Nothing new: the channel begins and ends, with no document; the service is kept (one
  // session for the reader's run).
  const int requests = service->RequestCount();
  EXPECT_EQ(Run(), (std::vector<std::string>{"1125 1 0", "1125 1 1"}));
  EXPECT_EQ(made_, 1);
  EXPECT_GT(service->RequestCount(), requests);

  // An article there: the channel's update again.
  service->articles_.push_back(Article(12, 7, true));
  service->tree_.feeds[0].unread = 2;
  EXPECT_EQ(Run(), (std::vector<std::string>{"1125 1 0", "1128 1 1", "1126 http://f/7 2 3",
                                             "1127 1", "1125 1 1"}));
}

// A server that fails: one message for the whole account, and every file as it was.
TEST_F(SyncUpdateStepTest, AFailureIsOneMessageAndChangesNothing) {
  StandInService* service = service_.get();
  Run();
  const std::string data = ReadFileBytes(DataFilePath("http://f/7"));
  service->articles_.push_back(Article(12, 7, true));
  service->failure_ = Utf8ToAnsi("用户名或密码错误。", true);
  EXPECT_EQ(Run(), (std::vector<std::string>{
                       "1125 1 0", "1132 同步账户\"rss.example.org\"失败：用户名或密码错误。",
                       "1125 1 1"}));
  EXPECT_EQ(sink_.calls_, 1);  // the first sync's only
  EXPECT_EQ(ReadFileBytes(DataFilePath("http://f/7")), data);
}

// While one worker syncs the account another finds it busy and leaves it alone; once the
// reader closes (the connection cancelled) no sync starts.
TEST_F(SyncUpdateStepTest, ASyncUnderWayOrCancelledLeavesTheAccountAlone) {
  std::vector<std::string> inner;
  ASSERT_TRUE(connection_->RunExclusive([&](SyncService&) { inner = Run(); }));
  EXPECT_TRUE(inner.empty());
  connection_->Cancel();
  EXPECT_TRUE(Run().empty());
  EXPECT_EQ(sink_.calls_, 0);
}

}  // namespace
