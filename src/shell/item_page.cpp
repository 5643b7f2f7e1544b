#include "shell/item_page.h"

#include "platform/code_page.h"
#include "platform/text.h"

const std::string& ItemPageTemplate() {
  // Seven pieces with nothing between them; the charset label stays gb2312, which browsers
  // read with the GB18030 decoder, so every code-page character shows.
  // One piece a line.
  // clang-format off
  static const std::string page = Utf8ToAnsi(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><title>TITLE</title>"
      "<style type=\"text/css\">body,td,p,li,select,input {font-size:12px}.f16 {font-size: 16px;color: 144CA8;font-weight: bold;line-height: 28px;}.a01 {font-size: 12px;color: 909090;}.f14 {font-size: 14px;line-height: 18px;}</style></head>"
      "<body bgcolor=\"EFF3F7\" leftmargin=0 topmargin=0 marginwidth=0 marginheight=0><center><table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"10\"><tr><td>"
      "<p><span class=\"f16\">TITLE<br></span> <span class=\"a01\"> 　TIME AUTHOR</span><br>"
      "<span class=\"a01\">----------------------------------------------------------------------------<br></span>"
      "<span class=\"f14\" id=zoom>DESCRIPTION</span></p>"
      "<p>【<a href=\"LINK\">详细内容</a>】COMMENTS</p></td></tr></table></center></body></html>",
      true);
  // clang-format on
  return page;
}

const std::string& CommentsBlock() {
  static const std::string block = Utf8ToAnsi("【<a href=\"COMMENTS\">评论</a>】", true);
  return block;
}

std::string RenderItemPage(const RssItem& item, const std::string& time) {
  std::string page = ItemPageTemplate();
  // Each step works on the text built so far, so a placeholder word inside a value inserted
  // earlier is replaced too.
  ReplaceAll(page, "TITLE", item.m_strTitle);
  ReplaceAll(page, "DESCRIPTION", item.m_strDescription);
  ReplaceAll(page, "LINK", item.m_strLink);
  ReplaceAll(page, "TIME", time);
  ReplaceAll(page, "AUTHOR", item.m_strAuthor);
  std::string comments;
  if (!item.m_strComments.empty()) {
    comments = CommentsBlock();
    ReplaceAll(comments, "COMMENTS", item.m_strComments);
  }
  ReplaceAll(page, "COMMENTS", comments);
  return page;
}
