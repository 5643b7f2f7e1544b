#pragma once

// Data files named by the earlier rule (data_file_name.h's LegacyDataFilePath) moved to their
// channels' own names, once, when the channel tree has been read. A file that one address of
// the tree maps to is that channel's: it moves with its HTTP validators. A file that two or
// more addresses map to held their items mixed, so it is given to none of them: it stays
// beside as "<name>.shared-YYYYMMDD-HHMMSS" and its validators go, so that each channel
// fetches its feed whole. A channel that already has a file of its own name keeps it.

#include "store/channel_entry.h"

struct DataFileMoves {
  int moved = 0;   // files now under their channel's own name
  int shared = 0;  // files kept aside as shared
};

// Looks at the live records of `entries`; files no address maps to stay where they are.
DataFileMoves MoveLegacyDataFiles(const ChannelEntries& entries);
