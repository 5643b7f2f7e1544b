// The OPML reader: any bytes as a file to import into a tree that already holds a channel. A
// refused file leaves the tree exactly as it was; an accepted one only appends, with a record
// for every channel node and the counts it reports.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "store/channel_tree.h"
#include "store/opml.h"

namespace {

int CountChannels(const std::vector<ChannelTreeNode>& nodes) {
  int count = 0;
  for (const ChannelTreeNode& node : nodes)
    count += node.isGroup ? CountChannels(node.children) : 1;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ChannelTree tree;
  ChannelEntry existing;
  existing.strName = "existing";
  existing.strLink = "http://example.com/feed.xml";
  tree.AddChannel(existing, &tree.AddGroup("group", true));
  const OpmlImportResult result = ImportOpml(InputText(data, size), tree, 60, 500);
  const int channels = CountChannels(tree.roots);
  if (channels != static_cast<int>(tree.entries.size())) std::abort();
  if (!result.error.empty() && (channels != 1 || tree.roots.size() != 1)) std::abort();
  if (result.error.empty() && channels != 1 + result.channelsAdded) std::abort();
  if (tree.entries[0].strLink != existing.strLink) std::abort();
  return 0;
}
