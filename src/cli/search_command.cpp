/*
 * Turns the command line into a SearchInput and a list of entry indexes, lets PrepareSearch check
 * the input, runs the search and prints the rows. The form of the options and dates is checked
 * before the tree is read; a channel index or a group name comes after, since it can only be
 * judged against the tree.
 */
#include "search_command.h"

#include <iostream>
#include <string>
#include <vector>

#include "cli/group_arg.h"
#include "cli/state_folder.h"
#include "platform/code_page.h"
#include "search/search_engine.h"
#include "store/channel_tree.h"
#include "store/data_file_move.h"

namespace {

const char kSynopsis[] =
    "search [KEYWORD] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
    "[--channel INDEX | --group NAME | --all]";

int Usage() {
  std::cerr << "用法: gleanpost-cli " << kSynopsis << "\n";
  return 2;
}

int Refuse(const std::string& utf8) {
  std::cerr << utf8 << "\n";
  return 2;
}

// "YYYY-MM-DD" with exactly these digits.
bool ParseDay(const std::string& text, CalendarDay& day) {
  // The length test comes first so that the fixed positions exist. The digit test keeps out what
  // std::stoi would accept, such as " 7" or "+7", and what it would throw on. Ranges are not
  // checked here: "2024-13-45" gives month 13 and day 45 and is left to LocalDayValue.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  day.year = std::stoi(text.substr(0, 4));
  day.month = std::stoi(text.substr(5, 2));
  day.day = std::stoi(text.substr(8, 2));
  return true;
}

// The day value of an optional --from / --to; false for a date that cannot be searched by.
bool TakeDay(CliArgs& args, const std::string& name, std::time_t& value, bool& ok) {
  std::string text;
  value = 0;
  // Two kinds of failure stay apart: `ok` reports a malformed option and leads to the usage line,
  // while the return value reports a bad date. An absent option is fine and leaves 0.
  if (!args.TakeOption(name, text, ok)) return true;
  CalendarDay day;
  return ParseDay(text, day) && LocalDayValue(day, value);
}

}  // namespace

int CmdSearch(CliArgs& args) {
  bool ok = true;
  std::string channelText;
  std::string groupName;
  const bool byChannel = args.TakeOption("--channel", channelText, ok);
  const bool byGroup = args.TakeOption("--group", groupName, ok);
  const bool all = args.TakeFlag("--all");
  SearchInput input;
  const bool fromOk = TakeDay(args, "--from", input.timeStart, ok);
  const bool toOk = TakeDay(args, "--to", input.timeEnd, ok);
  if (!ok || args.Rest().size() > 1 || byChannel + byGroup + all > 1) return Usage();
  // A leftover word starting with "--" is taken for a mistyped option, not a keyword: `--form`
  // gets the usage line.
  for (const std::string& word : args.Rest())
    if (word.rfind("--", 0) == 0) return Usage();
  if (!fromOk || !toOk) return Refuse("无效的日期 (YYYY-MM-DD, 1970 至 2038 年)");

  ChannelTree tree;
  if (!ReadTreeForCommand(tree)) return 1;
  MoveLegacyDataFiles(tree.entries);
  std::vector<int> chosen;
  if (byChannel) {
    int index = -1;
    if (!ParseInt(channelText, index) || index < 0 ||
        index >= static_cast<int>(tree.entries.size()))
      return Refuse("没有这个频道: " + channelText);
    chosen.push_back(index);
  } else if (byGroup) {
    std::string error;
    const ChannelTreeNode* group = FindGroupArg(tree, groupName, error);
    if (!group) return Refuse(error);
    // Like a group selected in the tree: the channels directly under it, not those of its
    // groups.
    for (const ChannelTreeNode& child : group->children)
      if (!child.isGroup) chosen.push_back(child.entry);
  }
  input.strKeyword = args.Rest().empty() ? std::string() : Utf8ToAnsi(args.Rest()[0], true);
  input.nScope = all ? 1 : 0;
  // Set for an empty group too: what counts is that a scope was named, not how many channels it
  // gave.
  input.bChannelChosen = byChannel || byGroup;
  SearchValues values;
  const SearchRefusal refusal = PrepareSearch(input, values);
  if (refusal != SearchRefusal::kNone) return Refuse(AnsiToUtf8(RefusalText(refusal)));

  const SearchResult result = RunSearch(tree.entries, values, chosen);
  for (const SearchRow& row : result.rows) {
    std::cout << LineField(AnsiToUtf8(row.strChannel)) << '\t' << LineField(AnsiToUtf8(row.strTime))
              << '\t' << LineField(AnsiToUtf8(row.item.m_strTitle)) << '\t'
              << LineField(AnsiToUtf8(row.item.m_strLink)) << '\n';
  }
  // Pushes the rows out before the warning and lets the return line see a failed write.
  std::cout.flush();
  if (!result.strWarning.empty()) std::cerr << AnsiToUtf8(result.strWarning) << "\n";
  return std::cout ? 0 : 1;
}
