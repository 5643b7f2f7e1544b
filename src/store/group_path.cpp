#include "store/group_path.h"

#include <algorithm>

std::vector<std::string> SplitGroupPath(const std::string& path) {
  std::vector<std::string> names(1);
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '/') {
      names.back() += path[i];
    } else if (i + 1 < path.size() && path[i + 1] == '/') {
      names.back() += '/';
      ++i;
    } else {
      names.emplace_back();
    }
  }
  return names;
}

std::string JoinGroupPath(const std::vector<std::string>& names) {
  std::string path;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) path += '/';
    for (char c : names[i])
      path += c == '/' ? std::string("//") : std::string(1, c);
  }
  return path;
}

namespace {

void CollectByName(std::vector<ChannelTreeNode>& nodes, const std::string& name,
                   std::vector<std::string>& above, std::vector<GroupMatch>& out) {
  for (ChannelTreeNode& node : nodes) {
    if (!node.isGroup) continue;
    above.push_back(node.name);
    if (node.name == name) {
      // Siblings of one name share a path: the last of them stands for it, as the wizard's
      // group list takes the last group of a name.
      const std::string path = JoinGroupPath(above);
      const auto same = std::find_if(out.begin(), out.end(),
                                     [&path](const GroupMatch& m) { return m.path == path; });
      if (same != out.end()) {
        same->node = &node;
      } else {
        out.push_back({&node, path});
      }
    }
    CollectByName(node.children, name, above, out);
    above.pop_back();
  }
}

ChannelTreeNode* ChildGroup(std::vector<ChannelTreeNode>& nodes, const std::string& name) {
  ChannelTreeNode* last = nullptr;
  for (ChannelTreeNode& node : nodes)
    if (node.isGroup && node.name == name) last = &node;
  return last;
}

}  // namespace

std::vector<GroupMatch> FindGroupsByPath(std::vector<ChannelTreeNode>& roots,
                                         const std::string& path) {
  std::vector<GroupMatch> found;
  const std::vector<std::string> names = SplitGroupPath(path);
  if (names.size() == 1) {
    std::vector<std::string> above;
    CollectByName(roots, names[0], above, found);
    return found;
  }
  std::vector<ChannelTreeNode>* level = &roots;
  ChannelTreeNode* node = nullptr;
  for (const std::string& name : names) {
    node = ChildGroup(*level, name);
    if (!node) return found;
    level = &node->children;
  }
  found.push_back({node, JoinGroupPath(names)});
  return found;
}

ChannelTreeNode* MakeGroupPath(ChannelTree& tree, const std::string& path) {
  if (path.empty()) return nullptr;
  const std::vector<std::string> names = SplitGroupPath(path);
  if (names.size() == 1) {
    const std::vector<GroupMatch> found = FindGroupsByPath(tree.roots, path);
    if (!found.empty()) return found.front().node;
    return &tree.AddGroup(names[0], true);
  }
  ChannelTreeNode* parent = nullptr;
  for (const std::string& name : names) {
    std::vector<ChannelTreeNode>& level = parent ? parent->children : tree.roots;
    ChannelTreeNode* node = ChildGroup(level, name);
    if (!node) node = &tree.AddGroup(name, true, parent);
    parent = node;
  }
  return parent;
}
