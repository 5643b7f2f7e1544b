#pragma once

// The search's messages and list texts, in the code page.

#include <string>

#include "platform/code_page.h"

namespace search_texts {

inline const std::string& NoKeyword() {
  static const std::string text = Utf8ToAnsi("请输入搜索关键字！", true);
  return text;
}

inline const std::string& NoChannel() {
  static const std::string text = Utf8ToAnsi("请您选择一个频道！", true);
  return text;
}

inline const std::string& TooManyResults() {
  static const std::string text = Utf8ToAnsi("符合要求的条目多于1000条，只返回部分结果。", true);
  return text;
}

// The one row of a search that found nothing.
inline const std::string& NoResults() {
  static const std::string text = Utf8ToAnsi("对不起，没有找到您需要的内容！", true);
  return text;
}

// The item list's column 3 while it holds search results, and otherwise.
inline const std::string& ChannelColumn() {
  static const std::string text = Utf8ToAnsi("频道", true);
  return text;
}

inline const std::string& AuthorColumn() {
  static const std::string text = Utf8ToAnsi("作者", true);
  return text;
}

// "共找到%d条符合要求的新闻".
inline std::string FoundStatus(int total) {
  return Utf8ToAnsi("共找到", true) + std::to_string(total) + Utf8ToAnsi("条符合要求的新闻", true);
}

}  // namespace search_texts
