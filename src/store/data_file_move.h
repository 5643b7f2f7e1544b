#pragma once

// Data files named by the earlier rule (data_file_name.h's LegacyDataFilePath) moved to their
// channels' own names, once, when the channel tree has been read. A file that one address of
// the tree maps to is that channel's: it moves with its HTTP validators. A file that two or
// more addresses map to held their items mixed, so it is given to none of them: it stays
// beside as "<name>.shared-YYYYMMDD-HHMMSS" and its validators go, so that each channel
// fetches its feed whole. A channel that already has a file of its own name keeps it.

#include <string>

#include "store/channel_entry.h"

struct DataFileMoves {
  int moved = 0;   // files now under their channel's own name
  int shared = 0;  // files kept aside as shared
};

// Looks at the live records of `entries`; files no address maps to stay where they are.
DataFileMoves MoveLegacyDataFiles(const ChannelEntries& entries);

// A channel whose address changed (its server moved it for good, or its credentials left the
// address) takes its data file along: under the data-file lock the file is read, written under
// the new address's name with the new address inside, and the old one removed, with its HTTP
// validators and fetch state (they describe the old address). Nothing happens when the old
// file is missing; a file that does not read whole stays where it is, and so do both when a
// file of the new name is there already (it is the newer truth). Error text, empty on success.
std::string MoveChannelDataFile(const std::string& fromUrl, const std::string& toUrl);
