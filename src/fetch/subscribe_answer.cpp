/*
 * Sorts the outcome of a download into one kind of answer, with the first matching check deciding.
 * A failed download comes first, then a 401, other failing statuses and an empty body; only then
 * is the text parsed. Text that does not parse but looks like a web page is searched for feed
 * links.
 */
#include "fetch/subscribe_answer.h"

#include "fetch/http_status.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "store/store_texts.h"

namespace {

std::string Cp(const char* utf8) { return Utf8ToAnsi(utf8, true); }

}  // namespace

const std::string& SubscribeConnectFailedText() {
  static const std::string text = Cp("连接失败！请查看网络连接稍后再试。");
  return text;
}

SubscribeAnswer ReadSubscribeAnswer(const std::string& url, bool downloaded,
                                    const DownloadAnswer& answer, std::string&& text,
                                    bool withPassword, CRssDoc& doc) {
  SubscribeAnswer result;
  // Set before the first return, so the document has its address even after a failure.
  doc.m_strUrl = url;
  if (!downloaded) {
    if (!answer.refusedRedirect.empty()) {
      result.error =
          Format(Cp("服务器要把这个地址转到\"%s\"，这不是 http 或 https 地址，没有跟随。").c_str(),
                 answer.refusedRedirect.c_str());
    } else if (answer.transferLimitSeconds > 0) {
      result.error =
          Format(Cp("下载超过%ld秒仍未完成，服务器太慢。").c_str(), answer.transferLimitSeconds);
    } else {
      result.error = SubscribeConnectFailedText();
    }
    return result;
  }
  // Tested ahead of the general status check, so that a 401 asks for credentials instead of ending
  // as kFailed.
  if (answer.status == kHttpUnauthorized) {
    result.kind = SubscribeAnswer::kNeedsPassword;
    result.error =
        HttpStatusFailure(answer.status) +
        (withPassword ? Cp("用户名或密码不对，请重新输入。") : Cp("请填写用户名和密码。"));
    return result;
  }
  if (IsFailingStatus(answer.status)) {
    result.error = HttpStatusFailure(answer.status);
    return result;
  }
  if (text.empty()) {
    result.error = store_texts::NotRss();
    return result;
  }
  const bool page = LooksLikeHtmlPage(text, answer.contentType);
  // Kept aside: Parse takes the text over.
  std::string html = page ? text : std::string();
  // Parsing is tried even when the text looks like a page, so a feed that resembles HTML still
  // counts as a feed.
  const std::string parseError = doc.Parse(std::move(text), answer.contentType);
  if (parseError.empty()) {
    result.kind = SubscribeAnswer::kFeed;
    return result;
  }
  if (!page) {
    result.error = parseError;
    return result;
  }
  // A page's relative links start from where it really came from.
  result.feeds = FindFeedLinks(html, answer.finalUrl.empty() ? url : answer.finalUrl);
  // The kind is still kFailed from its default here; kPage is set only with at least one link.
  if (result.feeds.empty()) {
    result.error = Cp("这是一个网页，其中没有找到频道（RSS 或 Atom）的地址。");
    return result;
  }
  result.kind = SubscribeAnswer::kPage;
  return result;
}
