// gleanpost-cli: the command-line tool over the reader's core, for users who script and for
// checking the core from outside.

#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/feed_commands.h"
#include "cli/mark_commands.h"
#include "cli/opml_commands.h"
#include "cli/search_command.h"
#include "cli/subscribe_commands.h"
#include "cli/sync_commands.h"
#include "cli/tree_commands.h"
#include "fetch/download.h"
#include "platform/allocator_settings.h"
#include "platform/paths.h"
#include "version.h"

namespace {

// Plain text tied to nothing: a command added to Commands() or an option added to main's loop
// shows up in --help only when this text is edited too.
const char kHelp[] =
    "砾舟RSS阅读器 命令行工具\n"
    "\n"
    "用法: gleanpost-cli [--home DIR] [--max-download-mb N] 命令 [参数]\n"
    "\n"
    "全局选项:\n"
    "  --home DIR             状态文件夹 (config.xml 与 Data/ 所在处)\n"
    "  --max-download-mb N    单次下载的最大字节数 (MiB, 默认 64)\n"
    "  --help                 显示本帮助\n"
    "  --version              显示版本\n"
    "\n"
    "命令:\n"
    "  parse FILE|- [--url URL] [--limit N] [--charset NAME] [--save]\n"
    "                         解析 RSS 文本并以 JSON 输出; --charset 视同服务器声明的字符集;\n"
    "                         --save 同时保存到 Data/\n"
    "  dump DATAFILE          以 JSON 输出频道数据文件\n"
    "  load URL [--limit N]   读取频道数据文件, 没有时下载\n"
    "  fetch URL [--content-type]\n"
    "                         下载到标准输出, 进度百分比 (与 Content-Type) 写到标准错误\n"
    "  datafile-name URL      频道地址对应的数据文件名\n"
    "  linkhash TEXT          链接散列值\n"
    "  format-time TEXT       发布时间的显示形式\n"
    "  list                   列出 config.xml 中的频道树\n"
    "  update [--channel INDEX ...]\n"
    "                         更新全部 (或指定序号的) 频道, 每条消息一行\n"
    "  add URL [--name NAME] [--group GROUP] [--interval MINUTES] [--limit N]\n"
    "      [--encoding auto|UTF-8|GB18030|Big5|windows-1252] [--user NAME]\n"
    "                         订阅频道 (间隔 15/30/60/120/240/360/720/1440, 条目 10-1000;\n"
    "                         编码用于声明错误的频道, 默认自动); URL 可以是网站的网页,\n"
    "                         订阅其中的频道; --user 给出用户名, 密码从标准输入读取,\n"
    "                         保存在桌面的密钥环中\n"
    "  remove INDEX           删除序号为 INDEX 的频道及其数据文件\n"
    "  rename INDEX NAME      重命名频道\n"
    "                         (这三个命令在阅读器运行时拒绝执行)\n"
    "  search [KEYWORD] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "         [--channel INDEX | --group NAME | --all]\n"
    "                         在已保存的条目标题中搜索, 每条结果一行:\n"
    "                         频道名, 发布时间, 标题, 链接 (以制表符分隔)\n"
    "  mark-read (INDEX ... | --group GROUP | --all)\n"
    "                         把频道 (频道组中的所有频道, 所有频道) 的新闻标记为已读\n"
    "  mark-unread INDEX [--link URL ...]\n"
    "                         把频道的新闻 (或链接为 URL 的新闻) 标记为未读\n"
    "                         (GROUP 可写路径, 如 \"科技 & 数码/电脑\", 名称中的 / 写作 //)\n"
    "  import-opml FILE       把 OPML 文件中的频道加入 config.xml (阅读器运行时不可用);\n"
    "                         更新间隔与保存条数取自阅读器的设置\n"
    "  export-opml [FILE]     把频道树导出为 OPML 2.0 (没有 FILE 时写到标准输出)\n"
    "  account show | account set URL USER [--insecure] [--http-user NAME] | account remove\n"
    "                         同步账户 (Tiny Tiny RSS): 密码从标准输入读取 (有 --http-user\n"
    "                         时第二行为HTTP认证密码), 保存在桌面的密钥环中; --insecure\n"
    "                         允许不加密的 http:// 连接\n"
    "  sync                   与同步账户同步频道、条目与已读标记 (阅读器运行时不可用)\n"
    "\n"
    "参数按 UTF-8 读取, 输出为 UTF-8。成功时退出码为 0, 失败为 1, 命令行有误为 2。\n";

using Command = int (*)(CliArgs&);

// Maps each command word to its function. The table is a function-local static, built at the first
// call, and later calls return the same object; main needs that, since it compares an iterator
// from one call with end() from another.
const std::map<std::string, Command>& Commands() {
  static const std::map<std::string, Command> commands = {
      {"parse", CmdParse},
      {"dump", CmdDump},
      {"load", CmdLoad},
      {"fetch", CmdFetch},
      {"datafile-name", CmdDataFileName},
      {"linkhash", CmdLinkHash},
      {"format-time", CmdFormatTime},
      {"list", CmdList},
      {"update", CmdUpdate},
      {"add", CmdAdd},
      {"remove", CmdRemove},
      {"rename", CmdRename},
      {"search", CmdSearch},
      {"mark-read", CmdMarkRead},
      {"mark-unread", CmdMarkUnread},
      {"import-opml", CmdImportOpml},
      {"export-opml", CmdExportOpml},
      {"account", CmdAccount},
      {"sync", CmdSync},
  };
  return commands;
}

// Reports a mistake in the command line on standard error, so that it does not mix with output a
// script reads, and returns 2 so that callers can write `return UsageError(...)`.
int UsageError(const std::string& message) {
  std::cerr << message << "\n请运行 gleanpost-cli --help 查看用法。\n";
  return 2;
}

}  // namespace

// Reads the global options, which must stand before the command word, then hands the remaining
// words to that command and returns its result as the exit code. Options take effect as they are
// read, so --home is in place before the command runs.
int main(int argc, char** argv) {
  // The tool runs one update and ends: its fetch and step threads get an arena each and allocate
  // without waiting for one another (update_bench: a quarter less CPU time on 2,000 feeds, the
  // peak of 200 first fetched feeds 46 -> 50 MB).
  UseUpdateAllocatorSettings(/*arenas=*/8);
  std::vector<std::string> words(argv + 1, argv + argc);
  size_t i = 0;
  // Stops at the first word that does not begin with "--". For `--home /tmp/s --max-download-mb 8
  // list`, i goes 0, 2, 4 and stops at "list"; a `--limit` after the command word is not seen here
  // and is left to the command.
  for (; i < words.size() && words[i].rfind("--", 0) == 0; ++i) {
    const std::string& option = words[i];
    if (option == "--help") {
      std::cout << kHelp;
      return 0;
    }
    if (option == "--version") {
      std::cout << "gleanpost-cli " << GLEANPOST_VERSION << "\n";
      return 0;
    }
    // The options from here on take a value, so --help and --version have to be handled above;
    // otherwise either one standing last would be refused for a missing value.
    if (i + 1 >= words.size()) return UsageError("选项缺少参数: " + option);
    // Moves i onto the value; the loop's own ++i then steps past it.
    const std::string& value = words[++i];
    if (option == "--home") {
      SetAppDirOverride(value);
    } else if (option == "--max-download-mb") {
      int megabytes = 0;
      // Zero and negative sizes are refused; a negative one would turn into a huge size_t in the
      // cast below.
      if (!ParseInt(value, megabytes) || megabytes <= 0) {
        return UsageError("无效的大小: " + value);
      }
      // Starts from the current limits so that the other fields keep their values.
      DownloadLimits limits = GetDownloadLimits();
      // Widened to size_t before multiplying: 2048 * 1024 * 1024 is 2^31, one more than a 32-bit
      // int holds.
      limits.maxBodyBytes = static_cast<size_t>(megabytes) * 1024 * 1024;
      SetDownloadLimits(limits);
    } else {
      return UsageError("未知选项: " + option);
    }
  }
  if (i >= words.size()) return UsageError("缺少命令。");
  const auto command = Commands().find(words[i]);
  if (command == Commands().end()) return UsageError("未知命令: " + words[i]);
  // Starts one past the command word, so `rename 3 News` gives CliArgs only "3" and "News".
  CliArgs args(std::vector<std::string>(words.begin() + static_cast<long>(i) + 1, words.end()));
  return command->second(args);
}
