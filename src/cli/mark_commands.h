#pragma once

// mark-read and mark-unread: read flags of stored items, changed as the window's 全部标记为已读
// and 标记为未读 change them (read_flag_save.h), under each data file's lock. They change data
// files only, so they may run while the reader runs; config.xml's counts follow when no reader
// holds the state folder.

#include "cli/cli_args.h"

int CmdMarkRead(CliArgs& args);
int CmdMarkUnread(CliArgs& args);
