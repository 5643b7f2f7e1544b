#pragma once

// Naming a channel's data file after its address.

#include <string>

// The name the earlier rule gave: ASCII letters lowered; leading characters of the set
// "h t p : /" and trailing characters of the set ". x m l" removed (as sets, not as the words
// "http://" and ".xml"); every / \ : * ? " < > | and full stop removed; at most the last 256
// bytes kept. Multibyte characters pass whole. Different addresses may give the same name
// (/Feed and /feed, /ab.xml and /a/b.xml), and then shared one file.
std::string LegacyDataFileName(const std::string& url);

// The channel's own name: the earlier name followed by "-" and eight hexadecimal digits of a
// hash of the whole address, exactly as written (FNV-1a over its bytes), so that no two
// addresses share a file. Like the earlier name it holds no full stop.
std::string MakeDataFileName(const std::string& url);

// The data file of a channel: GetDataDir() followed by its name, written in the file system's
// encoding (UTF-8); the earlier name's part is shortened from the front to fit a folder.
std::string DataFilePath(const std::string& url);

// A file kept beside the channel's data file: its path followed by `suffix` (such as ".http"),
// shortened alike so that the whole name fits.
std::string DataFileSidecarPath(const std::string& url, const std::string& suffix);

// Where the earlier rule put the channel's data file, or with `suffix`, a file beside it.
std::string LegacyDataFilePath(const std::string& url, const std::string& suffix = std::string());

// Makes the folder of a data file when it is missing, as long as the folder above it (the
// state folder) is there: a data folder removed while the program runs comes back at the next
// write, but a state folder that went away (an unplugged disk) is not made again in its place.
// True when the folder is there afterwards.
bool MakeDataFolderOf(const std::string& dataFilePath);
