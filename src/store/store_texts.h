#pragma once

// The store's messages, in the code page.

#include <string>

#include "platform/code_page.h"
#include "platform/text.h"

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

// The first sentence of what the reader and the tool say about a config.xml that does not read
// whole; `path` in the file system's bytes.
inline std::string ChannelTreeDamaged(const std::string& path) {
  return Format(Utf8ToAnsi("频道列表文件\"%s\"已损坏，只能读出其中的一部分。", true).c_str(),
                Utf8ToAnsi(path, true).c_str());
}

// What the reader and the tool say about a state folder in which nothing can be written.
inline std::string StateFolderNotWritable(const std::string& dir) {
  return Format(Utf8ToAnsi("状态文件夹\"%s\"无法写入（只读或没有权限）。", true).c_str(),
                Utf8ToAnsi(dir, true).c_str());
}

// A name (of a channel or a group) holding a line break, a tab or another control character.
inline const std::string& NameHasControlChars() {
  static const std::string text =
      Utf8ToAnsi("名称中不能有换行符、制表符等控制字符，请重新输入！", true);
  return text;
}

}  // namespace store_texts
