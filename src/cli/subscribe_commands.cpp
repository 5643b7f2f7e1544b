#include "subscribe_commands.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include <strings.h>

#include "cli/folder_profile.h"
#include "cli/group_arg.h"
#include "cli/secret_access.h"
#include "cli/state_folder.h"
#include "fetch/download.h"
#include "fetch/http_status.h"
#include "fetch/subscribe_answer.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/reader_lock.h"
#include "platform/text.h"
#include "store/channel_tree.h"
#include "store/data_file_lock.h"
#include "store/data_file_move.h"
#include "store/data_file_name.h"
#include "store/feed_address.h"
#include "store/fetch_state.h"
#include "store/group_path.h"
#include "store/http_validators.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"
#include "sync/sync_journal.h"
#include "sync/sync_subscription.h"
#include "sync/tree_mapping.h"

namespace {

const char kAddSynopsis[] =
    "add URL [--name NAME] [--group GROUP] [--interval MINUTES] [--limit N] [--encoding NAME]\n"
    "    [--user NAME]  (密码从标准输入读取)";
const char kDefaultGroup[] = "我的收藏夹";
const int kIntervals[] = {15, 30, 60, 120, 240, 360, 720, 1440};
constexpr int kMinItems = 10;
constexpr int kMaxItems = 1000;

std::string FromArg(const std::string& arg) { return Utf8ToAnsi(arg, true); }

int Usage(const std::string& synopsis) {
  std::cerr << "用法: gleanpost-cli " << synopsis << "\n";
  return 2;
}

int Fail(const std::string& codePageText, int code = 1) {
  std::cerr << AnsiToUtf8(codePageText) << "\n";
  return code;
}

// A channel's node and the list that holds it, found by the channel's index in file order.
struct Found {
  std::vector<ChannelTreeNode>* siblings = nullptr;
  size_t position = 0;
};

bool FindChannel(std::vector<ChannelTreeNode>& nodes, int entry, Found& found) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].isGroup && nodes[i].entry == entry) {
      found = {&nodes, i};
      return true;
    }
    if (FindChannel(nodes[i].children, entry, found)) return true;
  }
  return false;
}

// True when a channel node still in the tree has the address (its data file is that one's too).
bool AddressStillListed(const std::vector<ChannelTreeNode>& nodes, const ChannelEntries& entries,
                        const std::string& address) {
  for (const ChannelTreeNode& node : nodes) {
    if (!node.isGroup && entries[static_cast<size_t>(node.entry)].strLink == address) return true;
    if (AddressStillListed(node.children, entries, address)) return true;
  }
  return false;
}

// True when a channel node still in the tree shares the channel's password (its key).
bool PasswordStillUsed(const std::vector<ChannelTreeNode>& nodes, const ChannelEntries& entries,
                       const ChannelEntry& removed) {
  const std::string key = FeedPasswordKey(removed.strLink, removed.strUser);
  for (const ChannelTreeNode& node : nodes) {
    if (!node.isGroup) {
      const ChannelEntry& entry = entries[static_cast<size_t>(node.entry)];
      if (!entry.strUser.empty() && FeedPasswordKey(entry.strLink, entry.strUser) == key)
        return true;
    }
    if (PasswordStillUsed(node.children, entries, removed)) return true;
  }
  return false;
}

// The index `list` and `update --channel` give a channel: its place in file order.
int FileOrderIndex(const std::vector<ChannelTreeNode>& nodes, int entry, int& counted) {
  for (const ChannelTreeNode& node : nodes) {
    if (!node.isGroup) {
      if (node.entry == entry) return counted;
      ++counted;
      continue;
    }
    const int index = FileOrderIndex(node.children, entry, counted);
    if (index >= 0) return index;
  }
  return -1;
}

// The names from the top level down to `target` (a group node); false when it is not below
// `nodes`.
bool PathOfGroup(const std::vector<ChannelTreeNode>& nodes, const ChannelTreeNode* target,
                 std::vector<std::string>& path) {
  for (const ChannelTreeNode& node : nodes) {
    if (!node.isGroup) continue;
    path.push_back(node.name);
    if (&node == target || PathOfGroup(node.children, target, path)) return true;
    path.pop_back();
  }
  return false;
}

bool TakeNumber(CliArgs& args, const char* option, int& value, bool& ok) {
  std::string text;
  if (!args.TakeOption(option, text, ok)) return false;
  if (!ParseInt(text, value)) ok = false;
  return ok;
}

bool TakeIndex(const std::string& text, const ChannelTree& tree, int& index) {
  return ParseInt(text, index) && index >= 0 && index < static_cast<int>(tree.entries.size());
}

// The value kept for an encoding named on the command line: a choice's value in any case, or
// "auto" / "自动" for the automatic choice (empty).
bool EncodingChoiceValue(const std::string& name, std::string& value) {
  if (name == "auto" || name == "自动") {
    value.clear();
    return true;
  }
  for (const EncodingChoice& choice : kEncodingChoices) {
    if (*choice.value && strcasecmp(name.c_str(), choice.value) == 0) {
      value = choice.value;
      return true;
    }
  }
  return false;
}

// The user (code page) and password (UTF-8, as it is sent and kept) of a feed behind one.
struct Credentials {
  std::string user;
  std::string password;
  bool hasPassword = false;
};

// False, after saying so, when a live channel has the address already.
bool CheckNotSubscribed(const ChannelTree& tree, const std::string& address) {
  for (const ChannelEntry& entry : tree.entries) {
    if (entry.bDeleted != 0 || entry.strLink != address) continue;
    std::cerr << AnsiToUtf8(
                     Format(Utf8ToAnsi("此地址对应频道\"%s\"已经存在，请重新输入！", true).c_str(),
                            entry.strName.c_str()))
              << "\n";
    return false;
  }
  return true;
}

// Downloads `address` for a subscription and reads what came. A feed that moved for good is
// subscribed to at its new address, which `address` then is.
SubscribeAnswer FetchForSubscription(std::string& address, const Credentials& credentials,
                                     CRssDoc& doc, DownloadAnswer& answer) {
  DownloadRequest request;
  request.user = AnsiToUtf8(credentials.user);
  request.password = credentials.password;
  std::string text;
  const bool downloaded = DownloadUrl(address, text, nullptr, request, answer) != 0;
  if (downloaded && answer.permanentlyMoved && !IsFailingStatus(answer.status)) {
    AddressCredentials moved;
    SplitAddressCredentials(answer.finalUrl, moved);
    address = moved.bare;
  }
  return ReadSubscribeAnswer(address, downloaded, answer, std::move(text),
                             !credentials.user.empty(), doc);
}

}  // namespace

int CmdAdd(CliArgs& args) {
  bool ok = true;
  std::string name;
  std::string group;
  int interval = 60;
  int limit = 500;
  const bool named = args.TakeOption("--name", name, ok);
  args.TakeOption("--group", group, ok);
  TakeNumber(args, "--interval", interval, ok);
  TakeNumber(args, "--limit", limit, ok);
  std::string encodingName;
  const bool encodingGiven = args.TakeOption("--encoding", encodingName, ok);
  std::string userName;
  const bool userGiven = args.TakeOption("--user", userName, ok);
  if (!ok || args.Rest().size() != 1) return Usage(kAddSynopsis);
  std::string encoding;
  if (encodingGiven && !EncodingChoiceValue(encodingName, encoding)) {
    std::cerr << "编码只能是 自动 (auto)、UTF-8、GB18030、Big5 或 windows-1252。\n";
    return 2;
  }
  if (std::find(std::begin(kIntervals), std::end(kIntervals), interval) == std::end(kIntervals)) {
    std::cerr << "更新间隔只能是 15、30、60、120、240、360、720 或 1440 分钟。\n";
    return 2;
  }
  if (limit < kMinItems || limit > kMaxItems) {
    std::cerr << "请输入一个介于 10 和 1000 之间的整数。\n";
    return 2;
  }
  if (HasControlChars(name) || HasControlChars(group) || HasControlChars(userName))
    return Fail(store_texts::NameHasControlChars(), 2);

  ReaderLock lock;
  if (!LockStateFolder(lock)) return 1;
  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;

  std::string address;
  std::string error = NormalizeFeedAddress(FromArg(args.Rest()[0]), address);
  if (!error.empty()) return Fail(error);
  // Credentials never stay in the address: the user goes into the record, the password into
  // the secret store.
  AddressCredentials credentials;
  SplitAddressCredentials(address, credentials);
  address = credentials.bare;
  Credentials given{
      userGiven ? FromArg(userName) : credentials.user,
      IsValidUtf8(credentials.password) ? credentials.password : AnsiToUtf8(credentials.password),
      credentials.hasPassword};
  if (userGiven) {
    // Never from the command line, where every user of the machine can read it.
    if (!ReadSecretLine(given.password)) return Fail(Utf8ToAnsi("没有从标准输入读到密码。", true));
    given.hasPassword = true;
  }
  if (!CheckNotSubscribed(tree, address)) return 1;

  CRssDoc doc;
  doc.m_strEncoding = encoding;
  DownloadAnswer answer;
  SubscribeAnswer got = FetchForSubscription(address, given, doc, answer);
  if (got.kind == SubscribeAnswer::kPage) {
    const std::string page = address;
    address = got.feeds.front().address;
    if (got.feeds.size() == 1) {
      std::cerr << "这个地址是网页，订阅其中的频道 " << AnsiToUtf8(address) << "\n";
    } else {
      std::cerr << "这个网页中有 " << got.feeds.size() << " 个频道，订阅第一个："
                << AnsiToUtf8(address) << "\n其余的是：\n";
      for (size_t i = 1; i < got.feeds.size(); ++i)
        std::cerr << "  " << AnsiToUtf8(got.feeds[i].address) << "  "
                  << LineField(AnsiToUtf8(got.feeds[i].title)) << "\n";
    }
    // The credentials were given for the page's host.
    if (AddressHost(address) != AddressHost(page)) given = Credentials();
    if (!CheckNotSubscribed(tree, address)) return 1;
    got = FetchForSubscription(address, given, doc, answer);
    if (got.kind == SubscribeAnswer::kPage) got.error = store_texts::NotRss();
  }
  if (got.kind == SubscribeAnswer::kNeedsPassword && given.user.empty())
    got.error += Utf8ToAnsi("（用 --user 用户名 给出用户名，密码从标准输入读取。）", true);
  if (got.kind != SubscribeAnswer::kFeed) return Fail(got.error);

  if (!given.user.empty() && given.hasPassword) {
    const std::unique_ptr<SecretStore> store = OpenCliSecretStore();
    const std::string keepError =
        store->Write(FeedPasswordKey(address, given.user), given.password);
    if (!keepError.empty()) {
      return Fail(Utf8ToAnsi("密码无法保存：", true) + keepError +
                  Utf8ToAnsi("频道没有添加。", true));
    }
    TellSecretFallbackOnce(*store);
  }

  // A bare name of several groups is refused; a group that is not there is made (with the
  // groups of its path).
  const std::string groupPath = group.empty() ? kDefaultGroup : group;
  std::string ambiguous;
  ChannelTreeNode* into = FindGroupArg(tree, groupPath, ambiguous);
  if (!into && !FindGroupsByPath(tree.roots, FromArg(groupPath)).empty()) {
    std::cerr << ambiguous << "\n";
    return 1;
  }
  if (!into) into = MakeGroupPath(tree, FromArg(groupPath));
  std::vector<std::string> intoPath;
  PathOfGroup(tree.roots, into, intoPath);
  const SyncAccount account = LoadFolderSyncAccount();
  const bool synced = !account.empty() && InAccountGroup(intoPath, SyncGroupName(account));
  // Into the account's group: the server's articles will name the items by its own guids, and
  // until then they are named by their links, which the server's articles carry too.
  if (synced)
    for (RssItem& item : doc.m_items)
      item.m_strGuid.clear();

  // The data file first: config.xml never names a channel whose file is not there yet.
  doc.SetMaxItems(limit);
  KeepUnreadableDataFile(DataFilePath(address));
  const std::string saveError = doc.Save();
  if (!saveError.empty()) return Fail(saveError);
  // The first update asks whether anything changed since this answer.
  WriteHttpValidators(address, encoding, answer.validators);

  ChannelEntry entry;
  entry.strName = named ? FromArg(name) : doc.m_info.m_strTitle;
  entry.strLink = address;
  entry.nAllNewsNum = entry.nUnReadNewsNum = std::min(doc.GetItemCount(), limit);
  entry.nTTU = interval;
  entry.nMaxNewsNum = limit;
  entry.strEncoding = encoding;
  entry.strUser = given.user;
  into->open = true;
  const std::string groupName = into->name;
  const int added = static_cast<int>(tree.entries.size());
  tree.AddChannel(entry, into);
  if (!SaveTreeForCommand(tree)) return 1;
  if (synced) {
    const std::string journalError = RecordSubscriptionInto(account, intoPath, address);
    if (!journalError.empty()) return Fail(journalError);
    std::cerr << "下次同步（gleanpost-cli sync）时也在服务器上订阅。\n";
  }

  int counted = 0;
  std::cout << FileOrderIndex(tree.roots, added, counted) << "\t"
            << LineField(AnsiToUtf8(groupName)) << "\t"
            << LineField(AnsiToUtf8(ChannelLabel(entry))) << "\t" << LineField(AnsiToUtf8(address))
            << "\n";
  return 0;
}

int CmdRemove(CliArgs& args) {
  if (args.Rest().size() != 1) return Usage("remove INDEX");
  ReaderLock lock;
  if (!LockStateFolder(lock)) return 1;
  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;
  MoveLegacyDataFiles(tree.entries);
  int index = -1;
  Found found;
  if (!TakeIndex(args.Rest()[0], tree, index) || !FindChannel(tree.roots, index, found)) {
    std::cerr << "没有这个频道: " << args.Rest()[0] << "\n";
    return 1;
  }
  const ChannelEntry entry = tree.entries[static_cast<size_t>(index)];
  // A channel of the sync account: the server unsubscribes at the next sync.
  const std::string journalError = RecordSyncedUnsubscribe(entry);
  if (!journalError.empty()) {
    std::cerr << AnsiToUtf8(journalError) << "\n";
    return 1;
  }
  found.siblings->erase(found.siblings->begin() + static_cast<long>(found.position));
  // config.xml first, as the reader does: a channel is never listed without its data file.
  if (!SaveTreeForCommand(tree)) return 1;
  const std::string path = DataFilePath(entry.strLink);
  if (!AddressStillListed(tree.roots, tree.entries, entry.strLink)) {
    DataFileLock fileLock(path);
    std::remove(path.c_str());
    RemoveHttpValidators(entry.strLink);
    RemoveFetchState(entry.strLink);
  }
  // Its password serves nothing more, unless another channel of its host and user uses it.
  if (!entry.strUser.empty() && !PasswordStillUsed(tree.roots, tree.entries, entry)) {
    const std::string error =
        OpenCliSecretStore()->Remove(FeedPasswordKey(entry.strLink, entry.strUser));
    if (!error.empty()) std::cerr << "频道的密码没有从密钥环中删除：" << AnsiToUtf8(error) << "\n";
  }
  std::cout << "已删除频道 " << LineField(AnsiToUtf8(entry.strName)) << "\n";
  return 0;
}

int CmdRename(CliArgs& args) {
  if (args.Rest().size() != 2) return Usage("rename INDEX NAME");
  ReaderLock lock;
  if (!LockStateFolder(lock)) return 1;
  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;
  int index = -1;
  Found found;
  if (!TakeIndex(args.Rest()[0], tree, index) || !FindChannel(tree.roots, index, found)) {
    std::cerr << "没有这个频道: " << args.Rest()[0] << "\n";
    return 1;
  }
  const std::string name = Trim(FromArg(args.Rest()[1]));
  if (name.empty()) return Fail(Utf8ToAnsi("频道名称不能为空。", true));
  if (HasControlChars(name)) return Fail(store_texts::NameHasControlChars());
  ChannelEntry renamed = tree.entries[static_cast<size_t>(index)];
  renamed.strName = name;
  // As a rename in the tree: no label may equal another top-level node's.
  const std::string label = ChannelNodeLabel(renamed);
  for (const ChannelTreeNode& node : tree.roots) {
    if (!node.isGroup && node.entry == index) continue;
    const std::string other =
        node.isGroup ? node.name : ChannelNodeLabel(tree.entries[static_cast<size_t>(node.entry)]);
    if (other == label)
      return Fail(
          Format(Utf8ToAnsi("频道组\"%s\"已经存在，请重新输入！", true).c_str(), label.c_str()));
  }
  tree.entries[static_cast<size_t>(index)].strName = name;
  if (!SaveTreeForCommand(tree)) return 1;
  std::cout << LineField(AnsiToUtf8(label)) << "\n";
  return 0;
}
