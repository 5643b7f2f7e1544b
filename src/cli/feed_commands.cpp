/*
 * Implements the subcommands, each following the same path: take the options, check the number of
 * words left, convert arguments to the code page, do the work and print. Results go to standard
 * output, while errors and progress go to standard error, so the output can be piped. Usage and
 * Fail print their message and also supply the exit code.
 */
#include "feed_commands.h"

#include <climits>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/count_writeback.h"
#include "cli/doc_json.h"
#include "cli/state_folder.h"
#include "fetch/download.h"
#include "fetch/http_status.h"
#include "platform/code_page.h"
#include "platform/file_read.h"
#include "platform/paths.h"
#include "store/channel_tree.h"
#include "store/data_file_move.h"
#include "store/data_file_name.h"
#include "store/item_time.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"

namespace {

// Arguments arrive as UTF-8; the core works in the code page.
std::string FromArg(const std::string& arg) { return Utf8ToAnsi(arg, true); }

int Usage(const std::string& synopsis) {
  std::cerr << "用法: gleanpost-cli " << synopsis << "\n";
  return 2;
}

// Takes code page text only. File names from the command line are already UTF-8, so the commands
// print those directly.
int Fail(const std::string& codePageText) {
  std::cerr << AnsiToUtf8(codePageText) << "\n";
  return 1;
}

// Without the option the limit is INT_MAX. False means the value is missing or is not an integer,
// which callers treat as a wrong command line.
bool TakeLimit(CliArgs& args, int& limit) {
  std::string text;
  bool ok = true;
  limit = INT_MAX;
  if (args.TakeOption("--limit", text, ok)) return ParseInt(text, limit);
  return ok;
}

bool ReadInput(const std::string& name, std::string& text) {
  if (name == "-") {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    text = buffer.str();
    // Empty standard input still succeeds and gives an empty text; only a read error fails.
    return !std::cin.bad();
  }
  return ReadFileWhole(name, text) == FileRead::kRead;
}

void PrintDoc(const CRssDoc& doc) { std::cout << JsonText(DocToJson(doc)) << "\n"; }

class StderrProgress : public DownloadProgress {
 public:
  void OnDownloadProgress(int percent) override { std::fprintf(stderr, "%d\n", percent); }
};

}  // namespace

int CmdParse(CliArgs& args) {
  const char* synopsis = "parse FILE|- [--url URL] [--limit N] [--charset NAME] [--save]";
  int limit = INT_MAX;
  std::string url;
  std::string charset;
  bool ok = true;
  args.TakeOption("--url", url, ok);
  // As if the server had answered with that charset.
  const bool served = args.TakeOption("--charset", charset, ok);
  const bool save = args.TakeFlag("--save");
  // TakeLimit runs first in the condition, because it must remove its words before Rest is
  // counted: "a.xml --limit 5" has to leave one word.
  if (!TakeLimit(args, limit) || !ok || args.Rest().size() != 1) return Usage(synopsis);

  std::string text;
  if (!ReadInput(args.Rest()[0], text)) {
    std::cerr << "无法读取文件: " << args.Rest()[0] << "\n";
    return 1;
  }
  CRssDoc doc;
  // Stays empty without --charset, so no content type is claimed.
  const std::string contentType = served ? "text/xml; charset=" + charset : std::string();
  std::string error = doc.Load(FromArg(url), std::move(text), limit, contentType);
  if (!error.empty()) return Fail(error);
  if (save) {
    EnsureDirectory(GetDataDir());
    KeepUnreadableDataFile(DataFilePath(doc.m_strUrl));
    error = doc.Save();
    if (!error.empty()) return Fail(error);
    // Reached only after a successful save, so the counts never describe a document that failed to
    // be written.
    WriteCountsToTree({{doc.m_strUrl, {doc.GetItemCount(), doc.GetUnreadCount()}}});
  }
  PrintDoc(doc);
  return 0;
}

int CmdDump(CliArgs& args) {
  if (args.Rest().size() != 1) return Usage("dump DATAFILE");
  const std::string& path = args.Rest()[0];
  if (!FileExists(path)) {
    std::cerr << "无法读取文件: " << path << "\n";
    return 1;
  }
  CRssDoc doc;
  const std::string error = doc.ReadDataFile(path);
  // Printed before the error is looked at, so whatever was read still appears, even when the exit
  // code is 1.
  PrintDoc(doc);
  return error.empty() ? 0 : Fail(error);
}

int CmdLoad(CliArgs& args) {
  int limit = INT_MAX;
  if (!TakeLimit(args, limit) || args.Rest().size() != 1) return Usage("load URL [--limit N]");
  ChannelTreeReading reading;
  const ChannelTree tree = LoadChannelTree(ChannelTreePath(), reading);
  if (!reading.damaged) MoveLegacyDataFiles(tree.entries);  // as the reader would
  CRssDoc doc;
  // The text passed is empty, unlike in CmdParse, which hands over the feed's content.
  const std::string error = doc.Load(FromArg(args.Rest()[0]), std::string(), limit);
  PrintDoc(doc);
  return error.empty() ? 0 : Fail(error);
}

int CmdFetch(CliArgs& args) {
  const bool showType = args.TakeFlag("--content-type");
  if (args.Rest().size() != 1) return Usage("fetch URL [--content-type]");
  std::string body;
  StderrProgress progress;
  DownloadAnswer answer;
  // False covers only a failed transfer. A server's error status counts as an answer and is
  // checked separately below.
  if (!DownloadUrl(FromArg(args.Rest()[0]), body, &progress, DownloadRequest(), answer)) {
    return Fail(store_texts::ConnectFailed());
  }
  // Comes before the status check, so the type is shown for an error page as well.
  if (showType) std::fprintf(stderr, "Content-Type: %s\n", answer.contentType.c_str());
  // An error page is not what was asked for: said on standard error, never printed as the body.
  if (IsFailingStatus(answer.status)) return Fail(HttpStatusFailure(answer.status));
  // Writes by length, so a body containing zero bytes is not cut short.
  std::fwrite(body.data(), 1, body.size(), stdout);
  // Output is buffered, so a write error such as a full disk may only show at the flush.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int CmdDataFileName(CliArgs& args) {
  if (args.Rest().size() != 1) return Usage("datafile-name URL");
  std::cout << AnsiToUtf8(MakeDataFileName(FromArg(args.Rest()[0]))) << "\n";
  return 0;
}

int CmdLinkHash(CliArgs& args) {
  if (args.Rest().size() != 1) return Usage("linkhash TEXT");
  // The hash is taken over the code page form of the text, not over the UTF-8 argument.
  std::cout << LinkHash(FromArg(args.Rest()[0])) << "\n";
  return 0;
}

int CmdFormatTime(CliArgs& args) {
  if (args.Rest().size() != 1) return Usage("format-time TEXT");
  std::cout << AnsiToUtf8(FormatItemTime(FromArg(args.Rest()[0]))) << "\n";
  return 0;
}
