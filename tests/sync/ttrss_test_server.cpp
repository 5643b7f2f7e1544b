/*
 * Drives a running tt-rss from both sides: shell commands to a control program manage users,
 * fetches and SQL, feeds are files put where the server's web address finds them, and Phone talks
 * to the JSON API. The GP_TTRSS_* environment variables say where all this is, so a test should
 * ask Available first. User names and the feed folder contain the process id, which keeps test
 * programs running side by side apart. The usual order is AddUser, PutFeed, a subscription, then
 * Update, after which the articles can be looked up. Failures are mostly recorded as test
 * expectations, so the helpers still return a value after one.
 */
#include "ttrss_test_server.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "store/xml_escape.h"
#include "support/temp_dir.h"

namespace {

// An unset variable reads as empty text, since a std::string must not be built from a null
// pointer. Unset and empty are therefore the same to the callers.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Makes one shell word of any text. Nothing is special inside single quotes except the quote
// itself, so that one closes the quoting, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command; its standard output.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  // Reads to the end before pclose; closing the pipe early could end a command that is still
  // writing.
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, n);
  const int status = pclose(pipe);
  // The exit status has a meaning only after a normal exit, so WIFEXITED is asked first. The
  // output is returned even when this expectation fails.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return out;
}

// The arguments go to the shell as they are, so callers have to pass each variable part through
// Quote.
std::string Ctl(const std::string& args) {
  return Shell(Quote(Env("GP_TTRSS_CTL")) + " " + args + " ");
}

std::string XmlEscape(const std::string& text) {
  std::string out;
  AppendXmlEscaped(out, text, XmlControlChars::kDropped);
  return out;
}

// The feeds of this process live in a folder of their own.
std::string FeedFolder() { return "p" + std::to_string(getpid()); }

// Write callback for libcurl, which may call it several times for one answer, so it appends.
// Returning anything but the full byte count would make libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

namespace ttrss {

bool Available() { return !Env("GP_TTRSS_URL").empty(); }
std::string Url() { return Env("GP_TTRSS_URL"); }
std::string FaultUrl(const std::string& mode) { return "http://198.51.100.1/fault/" + mode + "/"; }
std::string LogDir() { return Env("GP_TTRSS_DIR") + "/log/"; }

TtRssUser AddUser(bool apiAccess) {
  static int counter = 0;
  TtRssUser user;
  // The process id separates programs and the counter separates calls: process 4321 makes u4321_1,
  // then u4321_2.
  user.login = "u" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  user.password = "pw-" + user.login + "-Zq7";
  Ctl("adduser " + Quote(Env("GP_TTRSS_DIR")) + " " + Quote(user.login) + " " +
      Quote(user.password) + (apiAccess ? "" : " --no-api"));
  return user;
}

std::string PutFeed(const std::string& name, const std::string& xml) {
  const std::string dir = Env("GP_TTRSS_FEEDS_DIR") + "/" + FeedFolder();
  // The result is ignored because the folder already exists from the second feed on.
  mkdir(dir.c_str(), 0755);
  // Written under a dotted name and renamed in the same folder, so a fetch sees either the old
  // feed or the whole new one. Calling again with the same name replaces the feed at the same
  // address.
  const std::string temp = dir + "/." + name;
  WriteFileBytes(temp, xml);
  // Done before the rename, so that the feed is readable for the web server from the moment it
  // appears.
  chmod(temp.c_str(), 0644);
  rename(temp.c_str(), (dir + "/" + name).c_str());
  return Env("GP_TTRSS_FEEDS_URL") + FeedFolder() + "/" + name;
}

// Wraps the feed in a PHP page that compares the credentials itself. A request without any reads
// as two empty texts, does not match, and gets the 401 with a challenge.
std::string PutProtectedFeed(const std::string& name, const std::string& xml,
                             const std::string& user, const std::string& password) {
  return PutFeed(name + ".php",
                 "<?php\nif (($_SERVER['PHP_AUTH_USER'] ?? '') !== '" + user +
                     "' ||\n    ($_SERVER['PHP_AUTH_PW'] ?? '') !== '" + password +
                     "') {\n  header('WWW-Authenticate: Basic realm=\"feeds\"');\n"
                     "  http_response_code(401);\n  exit;\n}\n"
                     "header('Content-Type: application/rss+xml; charset=utf-8');\necho '" +
                     xml + "';\n");
}

std::string RssFeed(const std::string& title, const std::vector<FeedItem>& items) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>" +
      XmlEscape(title) + "</title><link>http://198.51.100.2/</link>\n";
  for (const FeedItem& item : items) {
    // The link also serves as the guid, so two items need different links, while an item with a
    // new title and the same link keeps its identity.
    xml += "<item><title>" + XmlEscape(item.title) + "</title><link>" + XmlEscape(item.link) +
           "</link><guid>" + XmlEscape(item.link) + "</guid>";
    // Empty optional fields leave out their element instead of writing an empty one.
    if (!item.description.empty())
      xml += "<description>" + XmlEscape(item.description) + "</description>";
    if (!item.author.empty()) xml += "<author>" + XmlEscape(item.author) + "</author>";
    // Goes in unescaped, so the date must be text without XML special characters.
    if (!item.pubDate.empty()) xml += "<pubDate>" + item.pubDate + "</pubDate>";
    xml += "</item>\n";
  }
  return xml + "</channel></rss>\n";
}

void Update(const TtRssUser& user) {
  Ctl("update " + Quote(Env("GP_TTRSS_DIR")) + " " + Quote(user.login));
}

std::string Sql(const std::string& statement) {
  std::string rows = Ctl("sql " + Quote(Env("GP_TTRSS_DIR")) + " " + Quote(statement));
  // Drops the line ends after the last row, so a single value can be compared directly: "5\n"
  // becomes "5". Line ends between rows stay.
  while (!rows.empty() && rows.back() == '\n')
    rows.pop_back();
  return rows;
}

int AddCategory(const TtRssUser& user, const std::string& title) {
  // A subselect that turns the login into the owner's id, used by both statements below.
  const std::string owner = "(select id from ttrss_users where login = '" + user.login + "')";
  Sql("insert into ttrss_feed_categories (owner_uid, title) values (" + owner + ", '" + title +
      "')");
  // No matching row gives empty text, which atoi turns into 0.
  return std::atoi(Sql("select id from ttrss_feed_categories where title = '" + title +
                       "' and owner_uid = " + owner)
                       .c_str());
}

}  // namespace ttrss

Phone::Phone(const TtRssUser& user) {
  // Uses Post and not Call, because Call adds the session id that this request has yet to obtain.
  const nlohmann::json answer =
      Post({{"op", "login"}, {"user", user.login}, {"password", user.password}});
  sid_ = answer["content"].value("session_id", "");
  EXPECT_FALSE(sid_.empty()) << answer.dump();
}

nlohmann::json Phone::Post(const nlohmann::json& request) {
  CURL* curl = curl_easy_init();
  const std::string url = ttrss::Url() + "api/";
  const std::string body = request.dump();
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // libcurl keeps this pointer without copying the text, so body must live until the transfer is
  // done.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  // A server that hangs fails the test after a minute instead of blocking it. The option expects a
  // long, hence the suffix.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  EXPECT_EQ(rc, CURLE_OK);
  // With exceptions turned off, an answer that is not JSON gives a discarded value instead of
  // throwing here.
  return nlohmann::json::parse(answer, nullptr, false);
}

// Takes the request by value, since it adds the session id to its own copy.
nlohmann::json Phone::Call(nlohmann::json request) {
  request["sid"] = sid_;
  const nlohmann::json answer = Post(request);
  // An answer without a status reads as -1 and so fails as well.
  EXPECT_EQ(answer.value("status", -1), 0) << answer.dump();
  return answer.value("content", nlohmann::json());
}

int Phone::Subscribe(const std::string& url, int categoryId) {
  const nlohmann::json content =
      Call({{"op", "subscribeToFeed"}, {"feed_url", url}, {"category_id", categoryId}});
  // Gives 0 when the server's status names no feed, as with a refused subscription.
  return content["status"].value("feed_id", 0);
}

// Joins the ids into one request, so 3, 5 and 8 are sent as "3,5,8".
void Phone::SetUnread(const std::vector<long long>& ids, bool unread) {
  std::string list;
  for (long long id : ids)
    list += (list.empty() ? "" : ",") + std::to_string(id);
  Call({{"op", "updateArticle"}, {"article_ids", list}, {"mode", unread ? 1 : 0}, {"field", 2}});
}

long long Phone::ArticleId(const std::string& link) {
  const nlohmann::json rows = Call(
      {{"op", "getHeadlines"}, {"feed_id", -4}, {"limit", 200}, {"view_mode", "all_articles"}});
  for (const nlohmann::json& row : rows) {
    // The default is 0LL because its type decides the result type; a plain 0 would read the id as
    // an int.
    if (row.value("link", "") == link) return row.value("id", 0LL);
  }
  // Recorded as a failure because a 0 alone could go unnoticed in a later request.
  ADD_FAILURE() << "no article " << link;
  return 0;
}

CliRun RunCli(const std::string& home, const std::string& configHome,
              const std::vector<std::string>& args, const std::string& input) {
  // The three streams are files in a temporary folder, so no pipe can fill up and stall the
  // program. The folder must outlive the reads at the end.
  TempDir io;
  WriteFileBytes(io.File("in"), input);
  std::string command =
      "XDG_CONFIG_HOME=" + Quote(configHome) + " " + Quote(GP_CLI_PATH) + " --home " + Quote(home);
  for (const std::string& arg : args)
    command += " " + Quote(arg);
  command +=
      " <" + Quote(io.File("in")) + " >" + Quote(io.File("out")) + " 2>" + Quote(io.File("err"));
  CliRun run;
  const int status = std::system(command.c_str());
  // -1 stands for anything but a normal exit and cannot be confused with a real exit code, which
  // lies between 0 and 255.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFileBytes(io.File("out"));
  run.err = ReadFileBytes(io.File("err"));
  return run;
}

namespace {

// Walks the tree depth first, with the prefix growing by one folder per level: the file b in the
// subfolder a gets the key a/b. Empty folders leave no trace in the result.
void Walk(const std::string& dir, const std::string& prefix,
          std::map<std::string, std::string>& files) {
  DIR* folder = opendir(dir.c_str());
  // A folder that cannot be opened counts as empty.
  if (!folder) return;
  while (const dirent* e = readdir(folder)) {
    const std::string name = e->d_name;
    // Following these two entries would make the recursion endless.
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    // lstat does not follow links, so a symbolic link is neither entered nor listed and cannot
    // lead the walk in a circle or out of the folder.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      Walk(path, prefix + name + "/", files);
    } else if (S_ISREG(st.st_mode)) {
      files[prefix + name] = ReadFileBytes(path);
    }
  }
  closedir(folder);
}

}  // namespace

std::map<std::string, std::string> FilesUnder(const std::string& dir) {
  std::map<std::string, std::string> files;
  Walk(dir, "", files);
  return files;
}
