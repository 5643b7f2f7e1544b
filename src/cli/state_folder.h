#pragma once

// What the tool's commands share about the state folder: reading config.xml (refused, changing
// nothing, when it does not read whole), taking the folder's lock for a command that changes the
// tree (refused while the reader runs, or when nothing can be written there), writing the tree
// back, and writing texts into one-record-per-line output.

#include <string>
#include <string_view>

#include "platform/reader_lock.h"
#include "store/channel_tree.h"

// Reads config.xml into `tree`. False, after saying why on standard error, when the file does
// not read whole: a command never acts on, or writes back, part of a tree. Addresses with
// credentials that an earlier version or another program wrote are moved out of the file
// (credentials_move.h) the first time it is read, unless a reader holds the folder (the reader
// does it then).
bool ReadTreeForCommand(ChannelTree& tree);

// Takes the state folder's lock for the whole command. False, after saying why on standard
// error, when the folder cannot be written or a reader (or another command) holds it.
bool LockStateFolder(ReaderLock& lock);

// Writes config.xml; false, after saying so on standard error, when it could not be written.
bool SaveTreeForCommand(const ChannelTree& tree);

// Before a command writes a data file without reading it (add, parse --save): a file there that
// does not read whole is kept beside itself as "<name>.damaged-YYYYMMDD-HHMMSS", and the
// standard error says where.
void KeepUnreadableDataFile(const std::string& path);

// An address as the tool shows it: without any credentials it may still carry.
std::string ShownAddress(const std::string& address);

// A text (UTF-8) as one field of a line: '\' becomes "\\", a line break "\n", a tab "\t", a
// carriage return "\r", and any other control character "\xHH", so that a name holding them
// stays on its line and in its column.
std::string LineField(std::string_view utf8);
