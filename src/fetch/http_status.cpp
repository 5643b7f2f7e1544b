/*
 * Sorts HTTP statuses into failures and the rest, and words a message for a status. The two
 * functions are independent: HttpStatusFailure does not ask IsFailingStatus first, so it would
 * word a 200 as an invalid answer.
 */
#include "fetch/http_status.h"

#include "platform/code_page.h"
#include "platform/text.h"

namespace {

const char* StatusWords(long status) {
  switch (status) {
    case 400:
      return "请求有误";
    case 401:
      return "需要用户名和密码";
    case 402:
      return "需要付费";
    case 403:
      return "禁止访问";
    case 404:
      return "找不到该频道";
    case 405:
      return "不允许这种请求";
    case 406:
      return "无法提供所要求的格式";
    case 407:
      return "需要代理服务器的用户名和密码";
    case 408:
      return "请求超时";
    case 410:
      return "该频道已永久删除";
    case 414:
      return "地址过长";
    case 429:
      return "请求过于频繁";
    case 451:
      return "因法律原因不可用";
    case 500:
      return "服务器内部错误";
    case 501:
      return "服务器不支持这种请求";
    case 502:
      return "网关错误";
    case 503:
      return "服务暂时不可用";
    case 504:
      return "网关超时";
    case 505:
      return "不支持的HTTP版本";
    default:
      break;
  }
  // Codes without words of their own fall back to their class: 418 is worded as a refused request,
  // 599 as a server error.
  if (status >= 300 && status < 400) return "重定向没有完成";
  if (status >= 400 && status < 500) return "请求被拒绝";
  if (status >= 500 && status < 600) return "服务器出错";
  return "无效的回答";
}

}  // namespace

bool IsFailingStatus(long status) {
  return status != 0 && status != 304 && (status < 200 || status > 299);
}

std::string HttpStatusFailure(long status) {
  // Format and words are converted alike, so the message is in one encoding. Both temporaries live
  // until Format returns, which keeps their c_str() pointers valid.
  return Format(Utf8ToAnsi("服务器返回 %ld（%s）。", true).c_str(), status,
                Utf8ToAnsi(StatusWords(status), true).c_str());
}
