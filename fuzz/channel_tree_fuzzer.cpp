// The config.xml reader: any bytes as the channel tree file, and the tree it gives checked for
// records its nodes could not reach.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "store/channel_tree.h"

namespace {

// Every channel node names a record of its own, in reading order.
void CheckNodes(const std::vector<ChannelTreeNode>& nodes, const ChannelTree& tree, int& next) {
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup) {
      if (node.entry != -1) std::abort();
      CheckNodes(node.children, tree, next);
    } else if (node.entry != next++ || !node.children.empty()) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ChannelTree tree = LoadChannelTree(InputFile(InputText(data, size)));
  int next = 0;
  CheckNodes(tree.roots, tree, next);
  if (next != static_cast<int>(tree.entries.size())) std::abort();
  return 0;
}
