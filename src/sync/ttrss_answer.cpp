/*
 * Turns the raw text of an API answer into typed rows in two stages: ReadEnvelope parses the text
 * and takes out the content, then a reader for that request checks the content and fills its
 * output. Failures travel as the returned text, empty meaning success, so checks can be chained
 * and the first error wins. Numbers are read strictly and a bad one fails the whole answer, while
 * texts and flags fall back to a default. An error reported by the server itself comes back
 * through apiError, which ApiErrorText puts into words.
 */
#include "ttrss_answer.h"

#include <climits>
#include <cstdlib>

#include "platform/text.h"
#include "sync/sync_texts.h"

using nlohmann::json;
using sync_texts::Cp;

namespace {

// A number, or a text of decimal digits (with an optional '-'); null when `optional`.
bool ReadNumber(const json& value, long long& out) {
  // A JSON float such as 5.0 is neither an integer nor a string here, so it is refused.
  if (value.is_number_integer()) {
    out = value.get<long long>();
    return true;
  }
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // Eighteen characters stay below the 19 digits of the largest long long, so strtoll below cannot
  // overflow. A minus sign counts towards the 18.
  if (text.empty() || text.size() > 18) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  // A lone "-" has no digits: i is 1 and so is the size.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  out = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

// `optional` excuses a field that is absent or null and gives 0 for it; one that is present must
// still be a number, so "" fails even then. On an error `out` keeps its old value.
std::string Field(const json& row, const char* name, long long& out, bool optional = false) {
  const auto it = row.find(name);
  if (it == row.end() || it->is_null()) {
    if (optional) {
      out = 0;
      return std::string();
    }
    return sync_texts::BadShape();
  }
  if (!ReadNumber(*it, out)) return sync_texts::NotANumber(name);
  return std::string();
}

std::string Id(const json& row, const char* name, int& out, bool optional = false) {
  long long value = 0;
  std::string error = Field(row, name, value, optional);
  if (!error.empty()) return error;
  // Checked before the cast, which would otherwise change the value: "3000000000" passes Field but
  // does not fit an int. Article ids go through Field directly and keep the full long long.
  if (value < INT_MIN || value > INT_MAX) return sync_texts::NotANumber(name);
  out = static_cast<int>(value);
  return std::string();
}

// A text field; missing or null is empty; a number is written out.
std::string Text(const json& row, const char* name) {
  const auto it = row.find(name);
  if (it == row.end() || it->is_null()) return std::string();
  if (it->is_string()) return it->get<std::string>();
  // dump() writes the JSON form: 15 becomes "15", true becomes "true". Arrays and objects fall
  // through to the empty text.
  if (it->is_number() || it->is_boolean()) return it->dump();
  return std::string();
}

// Reads the several forms a boolean may arrive in: true, 1, "1" and "t" are true; 0, "", "0", "f"
// and "false" are not. Missing, null, array or object values give `fallback`.
bool Flag(const json& row, const char* name, bool fallback) {
  const auto it = row.find(name);
  if (it == row.end() || it->is_null()) return fallback;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0;
  if (it->is_string()) {
    const std::string& t = it->get_ref<const std::string&>();
    return !t.empty() && t != "0" && t != "f" && t != "false";
  }
  return fallback;
}

}  // namespace

std::string ReadEnvelope(const std::string& answer, json& content, std::string& apiError) {
  apiError.clear();
  // The answer may be megabytes: looked at where it starts, parsed where it lies.
  const size_t start = answer.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return Cp("服务器没有应答任何内容。") + sync_texts::NotTtRss();
  // The first character separates a foreign page from damaged JSON: "<html>" ends here, while an
  // answer beginning with a brace and cut off later reaches the parser and is reported as
  // truncated.
  if (answer[start] != '{' && answer[start] != '[') return sync_texts::NotTtRss();
  // With exceptions off, a syntax error yields a discarded value instead of a throw.
  json doc = json::parse(answer, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    // Something that began as JSON and does not end as it: cut short on the way.
    return sync_texts::Truncated();
  }
  if (!doc.is_object() || !doc.contains("status") || !doc.contains("content"))
    return sync_texts::NotTtRss();
  long long status = 0;
  if (!ReadNumber(doc["status"], status)) return sync_texts::NotANumber("status");
  content = std::move(doc["content"]);
  if (status == 0) return std::string();
  apiError = content.is_object() ? Text(content, "error") : std::string();
  // An empty apiError means success to the caller, so an error without a name must be given one.
  if (apiError.empty()) apiError = "UNKNOWN";
  return std::string();
}

// Names not listed here, "UNKNOWN" among them, are shown as they came in the general message at
// the end.
std::string ApiErrorText(const std::string& apiError) {
  if (apiError == "LOGIN_ERROR") return sync_texts::WrongPassword();
  if (apiError == "API_DISABLED") return sync_texts::ApiDisabled();
  if (apiError == "NOT_LOGGED_IN") return sync_texts::SessionLost();
  if (apiError == "INCORRECT_USAGE") return Cp("服务器不接受这个请求（INCORRECT_USAGE）。");
  if (apiError == "UNKNOWN_METHOD") return Cp("服务器不支持这个请求（版本太旧？）。");
  return Format(Cp("服务器报告错误：%s。").c_str(), apiError.c_str());
}

// A missing id arrives from Text as an empty string and is refused with the malformed ones.
std::string ReadSessionId(const json& content, std::string& sessionId) {
  if (!content.is_object()) return sync_texts::BadShape();
  sessionId = Text(content, "session_id");
  // A session id travels back in every request: nothing but the characters PHP makes them of.
  if (sessionId.empty() || sessionId.size() > 256 ||
      sessionId.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,-") != std::string::npos)
    return sync_texts::BadShape();
  return std::string();
}

std::string ReadServerVersion(const json& content, std::string& version) {
  if (!content.is_object() || !content.contains("version")) return sync_texts::BadShape();
  version = Text(content, "version");
  return std::string();
}

std::string ReadApiLevel(const json& content, int& level) {
  if (!content.is_object()) return sync_texts::BadShape();
  return Id(content, "level", level);
}

// After an error `feeds` may still hold the rows read before the bad one; the caller has to
// discard them.
std::string ReadFeeds(const json& content, std::vector<RemoteFeed>& feeds) {
  feeds.clear();
  if (!content.is_array()) return sync_texts::BadShape();
  for (const json& row : content) {
    if (!row.is_object()) return sync_texts::BadShape();
    RemoteFeed feed;
    std::string error = Id(row, "id", feed.id);
    if (error.empty()) error = Id(row, "cat_id", feed.categoryId, /*optional=*/true);
    if (error.empty()) error = Id(row, "unread", feed.unread, /*optional=*/true);
    if (!error.empty()) return error;
    // Skipped before the address is checked: a special row without feed_url must not fail the
    // whole list, whereas a real feed without one does.
    if (feed.id <= 0) continue;  // special and label feeds
    feed.title = Text(row, "title");
    feed.url = Text(row, "feed_url");
    if (feed.url.empty()) return sync_texts::BadShape();
    // Negative category ids are folded into 0, matching ReadCategories, which keeps no category at
    // or below 0.
    if (feed.categoryId < 0) feed.categoryId = 0;
    feeds.push_back(std::move(feed));
  }
  return std::string();
}

std::string ReadCategories(const json& content, std::vector<RemoteCategory>& categories) {
  categories.clear();
  if (!content.is_array()) return sync_texts::BadShape();
  for (const json& row : content) {
    if (!row.is_object()) return sync_texts::BadShape();
    RemoteCategory category;
    std::string error = Id(row, "id", category.id);
    if (!error.empty()) return error;
    if (category.id <= 0) continue;  // special, labels, uncategorized
    category.title = Text(row, "title");
    categories.push_back(std::move(category));
  }
  return std::string();
}

// Appends without clearing, because Headlines passes the same vector for page after page.
// `content` is not const since the article bodies are moved out of it.
std::string ReadArticles(json& content, std::vector<RemoteArticle>& articles) {
  if (!content.is_array()) return sync_texts::BadShape();
  for (json& row : content) {
    if (!row.is_object()) return sync_texts::BadShape();
    RemoteArticle article;
    long long updated = 0;
    std::string error = Field(row, "id", article.id);
    if (error.empty()) error = Id(row, "feed_id", article.feedId);
    if (error.empty()) error = Field(row, "updated", updated, /*optional=*/true);
    if (!error.empty()) return error;
    // An error rather than a skipped row: Headlines counts the rows added, and a page made shorter
    // here would look like the last one.
    if (article.id <= 0) return sync_texts::NotANumber("id");
    article.updated = updated;
    article.guid = Text(row, "guid");
    article.title = Text(row, "title");
    article.link = Text(row, "link");
    // The content is most of the answer: moved out, not copied.
    const auto body = row.find("content");
    if (body != row.end() && body->is_string())
      article.content = std::move(body->get_ref<std::string&>());
    article.author = Text(row, "author");
    article.comments = Text(row, "comments_link");
    // Without the flag an article counts as unread, so missing information does not mark it as
    // read.
    article.unread = Flag(row, "unread", true);
    articles.push_back(std::move(article));
  }
  return std::string();
}

// Appends like ReadArticles and follows the same rule for bad ids, but reads just the two ids of a
// row.
std::string ReadArticleRefs(const json& content, std::vector<RemoteArticleRef>& refs) {
  if (!content.is_array()) return sync_texts::BadShape();
  for (const json& row : content) {
    if (!row.is_object()) return sync_texts::BadShape();
    RemoteArticleRef ref;
    std::string error = Field(row, "id", ref.id);
    if (error.empty()) error = Id(row, "feed_id", ref.feedId);
    if (!error.empty()) return error;
    if (ref.id <= 0) return sync_texts::NotANumber("id");
    refs.push_back(ref);
  }
  return std::string();
}

std::string ReadSubscribed(const json& content, int& feedId, std::string& refusal) {
  feedId = 0;
  refusal.clear();
  // This "status" is an object inside the content, holding the outcome code; it is not the
  // envelope's 0 or 1.
  if (!content.is_object() || !content.contains("status")) return sync_texts::BadShape();
  const json& status = content["status"];
  if (!status.is_object()) return sync_texts::BadShape();
  int code = -1;
  std::string error = Id(status, "code", code);
  if (!error.empty()) return error;
  switch (code) {
    case 0:  // already subscribed
    case 1:
      // Codes 0 and 1 both end with a usable feed, so feed_id is required for them. For the other
      // codes feedId stays 0 and `refusal` is filled.
      return Id(status, "feed_id", feedId);
    case 2:
      refusal = Cp("服务器认为这个地址无效。");
      break;
    case 3:
      refusal = Cp("这个地址是网页，服务器在其中没有找到频道。");
      break;
    case 4:
      refusal = Cp("这个地址的网页中有多个频道，请选择其中一个频道的地址。");
      break;
    case 5:
      refusal = Cp("服务器无法下载这个频道。");
      break;
    case 6:
      refusal = Cp("服务器下载到的内容不是有效的频道。");
      break;
    default:
      refusal = Format(Cp("服务器无法订阅这个频道（代码%d）。").c_str(), code);
      break;
  }
  return std::string();
}
