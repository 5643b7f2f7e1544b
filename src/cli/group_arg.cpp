/*
 * Converts the path to the ANSI code page, looks it up among the tree's groups and accepts only a
 * single match; the node returned points into the caller's tree, which must outlive it.
 */
#include "cli/group_arg.h"

#include "platform/code_page.h"
#include "store/group_path.h"

ChannelTreeNode* FindGroupArg(ChannelTree& tree, const std::string& utf8Path, std::string& error) {
  const std::vector<GroupMatch> found = FindGroupsByPath(tree.roots, Utf8ToAnsi(utf8Path, true));
  if (found.empty()) {
    error = "没有这个频道组: " + utf8Path;
    return nullptr;
  }
  if (found.size() > 1) {
    error = "有不止一个频道组名为 \"" + utf8Path + "\"，请写出它的路径（名称中的 / 写作 //）：";
    for (const GroupMatch& match : found)
      error += "\n  " + AnsiToUtf8(match.path);
    return nullptr;
  }
  return found.front().node;
}
