#pragma once

// The store's messages, in the code page.

#include <string>

#include "platform/code_page.h"

namespace store_texts {

inline const std::string& ConnectFailed() {
  static const std::string text = Utf8ToAnsi("连接失败！\n请查看网络连接稍后再试。", true);
  return text;
}

inline const std::string& ReadFileFailed() {
  static const std::string text = Utf8ToAnsi("读取文件失败！", true);
  return text;
}

inline const std::string& SaveFileFailed() {
  static const std::string text = Utf8ToAnsi("保存文件失败！", true);
  return text;
}

inline const std::string& EmptyFileName() {
  static const std::string text = Utf8ToAnsi("文件名为空", true);
  return text;
}

inline const std::string& NotRss() {
  static const std::string text = Utf8ToAnsi("不是有效RSS文件格式。", true);
  return text;
}

}  // namespace store_texts
