#pragma once

// The throwaway tt-rss these tests run beside (tests/sync/ttrss_server, which starts the test
// program inside its network namespace and names the server in GP_TTRSS_*), and what a test
// needs of it: users, feeds served on port 80, tt-rss's own fetcher, its database as the
// ground truth, and a "phone": another client of the same account talking raw JSON.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct TtRssUser {
  std::string login;
  std::string password;
};

struct FeedItem {
  std::string title;
  std::string link;
  std::string description;
  std::string author;
  std::string pubDate;
};

namespace ttrss {

// True inside `ttrss_server exec`.
bool Available();
std::string Url();                              // http://198.51.100.1/tt-rss/
std::string FaultUrl(const std::string& mode);  // the same server behind fault_proxy.php
std::string LogDir();                           // where the fault proxy leaves its marks

// A new user, unique to this process and call, with API access unless told.
TtRssUser AddUser(bool apiAccess = true);
// Serves `xml` as http://198.51.100.2/<test's own folder>/<name>; returns its address.
std::string PutFeed(const std::string& name, const std::string& xml);
std::string RssFeed(const std::string& title, const std::vector<FeedItem>& items);
// Serves `xml` as <name>.php, only to HTTP basic authentication with `user` and `password`
// (UTF-8; no single quotes in any of them).
std::string PutProtectedFeed(const std::string& name, const std::string& xml,
                             const std::string& user, const std::string& password);
// tt-rss's own fetcher on the feeds of `user`: update.php --update-feed for each (the whole
// server's update.php --feeds would fetch every test's feeds each time).
void Update(const TtRssUser& user);
// One SQL statement on tt-rss's database; its rows, fields separated by '|'.
std::string Sql(const std::string& statement);
// The id of `login`'s category `title`, made when missing (as tt-rss's preferences do).
int AddCategory(const TtRssUser& user, const std::string& title);

}  // namespace ttrss

// Another client of the account: its own session, JSON by hand over libcurl.
class Phone {
 public:
  explicit Phone(const TtRssUser& user);
  // The answer's content; the test fails when the status is not 0.
  nlohmann::json Call(nlohmann::json request);
  int Subscribe(const std::string& url, int categoryId = 0);
  void SetUnread(const std::vector<long long>& ids, bool unread);
  // The ids of a feed's articles, by link.
  long long ArticleId(const std::string& link);

 private:
  nlohmann::json Post(const nlohmann::json& request);
  std::string sid_;
};

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

// gleanpost-cli with its state folder `home`, its profile under `configHome`, `input` on its
// standard input; the session bus of the caller (none unless the test runs under one).
CliRun RunCli(const std::string& home, const std::string& configHome,
              const std::vector<std::string>& args, const std::string& input = std::string());

// Every regular file under `dir`, by its path below `dir`, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& dir);
