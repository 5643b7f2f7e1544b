#include "tree_commands.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "cli/count_writeback.h"
#include "cli/secret_access.h"
#include "cli/state_folder.h"
#include "fetch/frame_messages.h"
#include "fetch/update_controller.h"
#include "fetch/update_worker.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/reader_lock.h"
#include "store/channel_tree.h"
#include "store/data_file_move.h"
#include "store/feed_address.h"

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
                << LineField(AnsiToUtf8(ShownAddress(entry.strLink))) << "\n";
    }
  }
}

// Prints every message as the worker sends it, one a line, and keeps what config.xml is to
// follow: the counts, the moves and the gone marks.
class PrintingFrame : public FrameMessageSink {
 public:
  explicit PrintingFrame(const ChannelEntries& entries) : entries_(entries) {}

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
        std::printf("%d %s %d %d\n", m.msg,
                    LineField(AnsiToUtf8(ShownAddress(m.doc->m_strUrl))).c_str(),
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
      case WM_CHANNEL_MOVED:
        std::printf("%d %ld %s\n", m.msg, static_cast<long>(m.wParam),
                    LineField(AnsiToUtf8(*m.text)).c_str());
        if (Known(m.wParam)) {
          changes_.moved[entries_[static_cast<size_t>(m.wParam)].strLink] = *m.text;
          movedTo_[m.wParam] = *m.text;
        }
        break;
      case WM_CHANNEL_GONE:
        std::printf("%d %ld %ld\n", m.msg, static_cast<long>(m.wParam),
                    static_cast<long>(m.lParam));
        if (Known(m.wParam)) {
          const auto moved = movedTo_.find(m.wParam);
          const std::string& address = moved != movedTo_.end()
                                           ? moved->second
                                           : entries_[static_cast<size_t>(m.wParam)].strLink;
          changes_.gone[address] = static_cast<int>(m.lParam);
        }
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
  const ChannelChanges& Changes() const { return changes_; }

 private:
  bool Known(intptr_t j) const { return j >= 0 && j < static_cast<intptr_t>(entries_.size()); }

  const ChannelEntries& entries_;
  bool failures_ = false;
  ChannelCounts counts_;
  ChannelChanges changes_;
  std::map<intptr_t, std::string> movedTo_;
};

// The passwords of the channels to update, read from the secret store before the update starts:
// the tool's store answers on its main thread only, which the update then keeps busy. A channel
// whose password cannot be read gets the store's error.
class PrereadPasswords : public FeedPasswordSource {
 public:
  explicit PrereadPasswords(const ChannelEntries& entries) {
    std::unique_ptr<SecretStore> store;
    for (const ChannelEntry& entry : entries) {
      if (entry.bDeleted != 0 || entry.bUpdate == 0 || entry.strUser.empty()) continue;
      const std::string key = FeedPasswordKey(entry.strLink, entry.strUser);
      if (answers_.count(key)) continue;
      if (!store) store = OpenCliSecretStore();
      Answer& answer = answers_[key];
      answer.error = store->Read(key, answer.password, answer.found);
    }
  }
  std::string Password(const std::string& address, const std::string& user, std::string& password,
                       bool& found) override {
    const auto it = answers_.find(FeedPasswordKey(address, user));
    found = it != answers_.end() && it->second.found;
    if (it == answers_.end()) return std::string();
    password = it->second.password;
    return it->second.error;
  }

 private:
  struct Answer {
    std::string error;
    std::string password;
    bool found = false;
  };
  std::map<std::string, Answer> answers_;  // read once, before any thread asks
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
  PrintingFrame frame(tree.entries);
  auto job = std::make_unique<UpdateJob>();
  job->pFrame = &frame;
  job->pEntries = std::make_unique<ChannelEntries>(tree.entries);
  // While a reader holds the folder, config.xml is the reader's: a moved channel stays where
  // it is (the reader's own update moves it).
  job->followMoves = !IsReaderRunning(GetAppDir());
  // With the tool's allocator arenas (main.cpp), eight steps keep the disk's flushes of many new
  // data files overlapping (update_bench: 2,000 feeds 10-20 % faster than four).
  job->mostSteps = 8;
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
  job->passwords = std::make_shared<PrereadPasswords>(*job->pEntries);
  UpdateThreadProc(std::move(job));
  WriteCountsToTree(frame.Counts(), frame.Changes());
  return frame.Failed() ? 1 : 0;
}
