#pragma once

// The subcommands of gleanpost-cli that change the channel tree: add, remove and rename a
// channel. Each holds the state folder's lock for its whole run and refuses, changing nothing,
// while the reader runs on the same folder (the reader rewrites config.xml from its own tree).

#include "cli/cli_args.h"

int CmdAdd(CliArgs& args);
int CmdRemove(CliArgs& args);
int CmdRename(CliArgs& args);
