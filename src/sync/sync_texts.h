#pragma once

// The sync's messages: UTF-8 literals here, code-page text for the caller, as every message of
// the program is.

#include <string>

#include "platform/code_page.h"
#include "platform/text.h"

namespace sync_texts {

inline std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

// "同步账户"%s"失败：%s": the account's host, the reason (both code page).
inline std::string SyncFailed(const std::string& host, const std::string& reason) {
  return Format(Cp("同步账户\"%s\"失败：%s").c_str(), host.c_str(), reason.c_str());
}

inline std::string NotTtRss() {
  return Cp(
      "服务器的应答不是Tiny Tiny RSS的应答（请检查服务器地址，它应是Tiny Tiny RSS所在的文件夹）。");
}
inline std::string Truncated() { return Cp("服务器的应答不完整。"); }
inline std::string TooLarge() { return Cp("服务器的应答过大。"); }
inline std::string WrongPassword() { return Cp("用户名或密码错误。"); }
inline std::string ApiDisabled() {
  return Cp("该用户没有开启API访问（请在Tiny Tiny RSS的“偏好设置”中勾选“启用API”）。");
}
inline std::string SessionLost() { return Cp("服务器的会话已失效，重新登录后仍被拒绝。"); }
inline std::string NotANumber(const std::string& what) {
  return Format(Cp("服务器的应答有误：%s不是数字。").c_str(), Cp(what).c_str());
}
inline std::string BadShape() { return Cp("服务器的应答有误：缺少必需的内容。"); }
inline std::string UnknownFeed(long long articleId, long long feedId) {
  return Format(Cp("服务器返回的文章（编号%lld）属于未知的频道（编号%lld）。").c_str(), articleId,
                feedId);
}
// "服务器没有订阅"%s"：%s": the channel's address, the server's reason (both code page).
inline std::string SubscribeRefused(const std::string& url, const std::string& reason) {
  return Format(Cp("服务器没有订阅\"%s\"：%s").c_str(), url.c_str(), reason.c_str());
}
inline std::string Cancelled() { return Cp("同步已取消。"); }
inline std::string TooManyPages() { return Cp("服务器返回的文章没完没了。"); }

}  // namespace sync_texts
