#pragma once

// The subcommands of gleanpost-cli over feeds and data files. Each returns the exit code:
// 0 success, 1 failure (the error text on standard error), 2 a wrong command line.

#include "cli/cli_args.h"

int CmdParse(CliArgs& args);
int CmdDump(CliArgs& args);
int CmdLoad(CliArgs& args);
int CmdFetch(CliArgs& args);
int CmdDataFileName(CliArgs& args);
int CmdLinkHash(CliArgs& args);
int CmdFormatTime(CliArgs& args);
