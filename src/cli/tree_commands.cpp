#include "tree_commands.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "cli/count_writeback.h"
#include "cli/state_folder.h"
#include "fetch/frame_messages.h"
#include "fetch/update_controller.h"
#include "fetch/update_worker.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_move.h"

namespace {

void PrintNodes(const std::vector<ChannelTreeNode>& nodes, const ChannelEntries& entries,
                int level) {
  const std::string indent(static_cast<size_t>(level) * 2, ' ');
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup) {
      std::cout << indent << (node.open ? "[+] " : "[-] ") << LineField(AnsiToUtf8(node.name))
                << "\n";
      PrintNodes(node.children, entries, level + 1);
    } else {
      const ChannelEntry& entry = entries[static_cast<size_t>(node.entry)];
      std::cout << indent << LineField(AnsiToUtf8(ChannelNodeLabel(entry))) << "\t"
                << LineField(AnsiToUtf8(entry.strLink)) << "\n";
    }
  }
}

// Prints every message as the worker sends it, one a line, and keeps nothing.
class PrintingFrame : public FrameMessageSink {
 public:
  void SendToFrame(FrameMessage m) override {
    switch (m.msg) {
      case WM_CHANNEL_UPDATING:
        std::printf("%d %ld %ld\n", m.msg, static_cast<long>(m.wParam),
                    static_cast<long>(m.lParam));
        break;
      case WM_NEW_ITEMS:
        std::printf("%d %ld %zu\n", m.msg, static_cast<long>(m.lParam), m.items->size());
        break;
      case WM_CHANNEL_DOC:
        std::printf("%d %s %d %d\n", m.msg, LineField(AnsiToUtf8(m.doc->m_strUrl)).c_str(),
                    m.doc->GetUnreadCount(), m.doc->GetItemCount());
        counts_[m.doc->m_strUrl] = {m.doc->GetItemCount(), m.doc->GetUnreadCount()};
        break;
      case WM_CHANNEL_UPDATED:
        std::printf("%d %ld\n", m.msg, static_cast<long>(m.wParam));
        break;
      case WM_UPDATE_ERROR:
        std::printf("%d %s\n", m.msg, LineField(AnsiToUtf8(*m.text)).c_str());
        failures_ = true;
        break;
      default:
        std::printf("%d\n", m.msg);
        break;
    }
    std::fflush(stdout);
  }

  bool Failed() const { return failures_; }
  // The counts of every merged document, by address.
  const ChannelCounts& Counts() const { return counts_; }

 private:
  bool failures_ = false;
  ChannelCounts counts_;
};

}  // namespace

int CmdList(CliArgs& args) {
  if (!args.Rest().empty()) {
    std::cerr << "用法: gleanpost-cli list\n";
    return 2;
  }
  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;
  PrintNodes(tree.roots, tree.entries, 0);
  return 0;
}

int CmdUpdate(CliArgs& args) {
  bool ok = true;
  const std::vector<std::string> chosen = args.TakeAll("--channel", ok);
  if (!ok || !args.Rest().empty()) {
    std::cerr << "用法: gleanpost-cli update [--channel INDEX ...]\n";
    return 2;
  }
  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;
  MoveLegacyDataFiles(tree.entries);
  PrintingFrame frame;
  auto job = std::make_unique<UpdateJob>();
  job->pFrame = &frame;
  job->pEntries = std::make_unique<ChannelEntries>(tree.entries);
  if (chosen.empty()) {
    MarkAllChannels(*job->pEntries);
  }
  for (const std::string& text : chosen) {
    int index = -1;
    if (!ParseInt(text, index) || index < 0 || index >= static_cast<int>(tree.entries.size())) {
      std::cerr << "没有这个频道: " << text << "\n";
      return 2;
    }
    (*job->pEntries)[static_cast<size_t>(index)].bUpdate = 1;
  }
  EnsureDirectory(GetDataDir());
  UpdateThreadProc(std::move(job));
  WriteCountsToTree(frame.Counts());
  return frame.Failed() ? 1 : 0;
}
