#pragma once

// The subcommands of gleanpost-cli over the channel tree of config.xml.

#include "cli/cli_args.h"

int CmdList(CliArgs& args);
int CmdUpdate(CliArgs& args);
