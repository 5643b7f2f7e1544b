#pragma once

#include "cli/cli_args.h"

// gleanpost-cli account (show | set URL USER [--insecure] [--http-user NAME] | remove)
int CmdAccount(CliArgs& args);
// gleanpost-cli sync
int CmdSync(CliArgs& args);
