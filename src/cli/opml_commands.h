#pragma once

// The subcommands of gleanpost-cli over OPML subscription lists: import into config.xml and
// export from it. Exit codes as every subcommand's.

#include "cli/cli_args.h"

int CmdImportOpml(CliArgs& args);
int CmdExportOpml(CliArgs& args);
