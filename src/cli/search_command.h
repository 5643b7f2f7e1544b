#pragma once

// gleanpost-cli search: the reader's search over the stored items of config.xml's channels.

#include "cli/cli_args.h"

// search [KEYWORD] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--channel INDEX | --group NAME | --all]
// One line a row: channel name, display time, title and link, separated by tabs. The search
// form's checks apply (a date alone is a search; without a scope there is no channel chosen).
// Exit code 0 after a search, 2 for a wrong command line or input the search refuses.
int CmdSearch(CliArgs& args);
