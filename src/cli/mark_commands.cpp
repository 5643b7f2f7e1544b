/*
 * Changes the read flags of stored items for a set of channels. Both commands check their
 * arguments, read the tree, turn the arguments into indexes into tree.entries and pass these to
 * MarkChannels with a callback that does the marking. The callback returns an error text, empty on
 * success, and fills in the stored document, from which the new counts are taken.
 */
#include "cli/mark_commands.h"

#include <iostream>
#include <string>
#include <vector>

#include "cli/count_writeback.h"
#include "cli/group_arg.h"
#include "cli/state_folder.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "store/read_flag_save.h"
#include "sync/sync_journal.h"
#include "sync/synced_read_flag_recorder.h"

namespace {

// Appends the entry index of every channel below `nodes`, depth first and in tree order, including
// those in nested groups.
void CollectChannels(const std::vector<ChannelTreeNode>& nodes, std::vector<int>& out) {
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup) {
      CollectChannels(node.children, out);
    } else {
      out.push_back(node.entry);
    }
  }
}

// Accepts words that are valid positions in tree.entries: with 5 entries, 0 to 4. It stops at the
// first bad word, and both callers then give up before any channel is changed.
bool TakeIndexes(const std::vector<std::string>& words, const ChannelTree& tree,
                 std::vector<int>& out) {
  for (const std::string& word : words) {
    int index = -1;
    if (!ParseInt(word, index) || index < 0 || index >= static_cast<int>(tree.entries.size())) {
      std::cerr << "没有这个频道: " << word << "\n";
      return false;
    }
    out.push_back(index);
  }
  return true;
}

// Changes each channel with `mark`, prints its row as `list` does, and writes the counts.
// Flags of the sync account's channels reach its journal before their data files (the store's
// observer); `wholeChannel` (mark-read) tells the server to mark each feed read too.
template <typename Mark>
int MarkChannels(ChannelTree& tree, const std::vector<int>& channels, bool wholeChannel,
                 Mark mark) {
  SyncedReadFlagRecorder recorder;
  recorder.SetChannels(tree.entries);
  // Has to happen before the first `mark` call, or that channel's flags would change with no
  // recorder in place.
  recorder.Install();
  ChannelCounts counts;
  bool failed = false;
  for (int index : channels) {
    ChannelEntry& entry = tree.entries[static_cast<size_t>(index)];
    CRssDoc stored;
    std::string error = mark(entry.strLink, stored);
    if (error.empty() && wholeChannel) error = RecordSyncedChannelRead(entry);
    // A failed channel is reported and skipped: it gets no row and no counts, the rest still run,
    // and the exit code becomes 1.
    if (!error.empty()) {
      std::cerr << AnsiToUtf8(entry.strName) << ": " << AnsiToUtf8(error) << "\n";
      failed = true;
      continue;
    }
    entry.nAllNewsNum = stored.GetItemCount();
    entry.nUnReadNewsNum = stored.GetUnreadCount();
    counts[entry.strLink] = {entry.nAllNewsNum, entry.nUnReadNewsNum};
    std::cout << AnsiToUtf8(ChannelNodeLabel(entry)) << "\t"
              << AnsiToUtf8(ShownAddress(entry.strLink)) << "\n";
  }
  WriteCountsToTree(counts);
  return failed ? 1 : 0;
}

}  // namespace

int CmdMarkRead(CliArgs& args) {
  const char* usage = "用法: gleanpost-cli mark-read (INDEX ... | --group NAME | --all)\n";
  bool ok = true;
  std::string group;
  const bool byGroup = args.TakeOption("--group", group, ok);
  const bool all = args.TakeFlag("--all");
  const bool byIndex = !args.Rest().empty();
  // The bools add up as integers and exactly one way of choosing is allowed: `mark-read 3 --all`
  // gives 2, a bare `mark-read` gives 0, and both get the usage line.
  if (!ok || byGroup + all + byIndex != 1) {
    std::cerr << usage;
    return 2;
  }
  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;
  std::vector<int> channels;
  if (all) {
    CollectChannels(tree.roots, channels);
  } else if (byGroup) {
    std::string error;
    const ChannelTreeNode* node = FindGroupArg(tree, group, error);
    if (!node) {
      std::cerr << error << "\n";
      return 1;
    }
    CollectChannels(node->children, channels);
  } else if (!TakeIndexes(args.Rest(), tree, channels)) {
    return 2;
  }
  return MarkChannels(tree, channels, true, [](const std::string& url, CRssDoc& stored) {
    return MarkStoredChannelRead(url, nullptr, &stored);
  });
}

int CmdMarkUnread(CliArgs& args) {
  bool ok = true;
  const std::vector<std::string> links = args.TakeAll("--link", ok);
  if (!ok || args.Rest().size() != 1) {
    std::cerr << "用法: gleanpost-cli mark-unread INDEX [--link URL ...]\n";
    return 2;
  }
  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;
  std::vector<int> channels;
  if (!TakeIndexes(args.Rest(), tree, channels)) return 2;
  std::vector<std::string> wanted;
  for (const std::string& link : links)
    wanted.push_back(Utf8ToAnsi(link, true));
  // Without --link the whole channel is marked. `wanted` is captured by reference, which holds
  // because MarkChannels makes its calls before it returns.
  return MarkChannels(tree, channels, false, [&wanted](const std::string& url, CRssDoc& stored) {
    if (!wanted.empty()) return MarkStoredLinks(url, wanted, 0, nullptr, &stored);
    return MarkStoredChannel(url, 0, nullptr, &stored);
  });
}
