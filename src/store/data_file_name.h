#pragma once

// Naming a channel's data file after its address.

#include <string>

// The address made into a file name: ASCII letters lowered; leading characters of the set
// "h t p : /" and trailing characters of the set ". x m l" removed (as sets, not as the words
// "http://" and ".xml"); every / \ : * ? " < > | and full stop removed; at most the last 256
// bytes kept. Multibyte characters pass whole. Different addresses may give the same name.
std::string MakeDataFileName(const std::string& url);

// The data file of a channel: GetDataDir() followed by its name, written in the file system's
// encoding (UTF-8) and shortened from the front to the longest name a folder can hold.
std::string DataFilePath(const std::string& url);

// Makes the folder of a data file when it is missing, as long as the folder above it (the
// state folder) is there: a data folder removed while the program runs comes back at the next
// write, but a state folder that went away (an unplugged disk) is not made again in its place.
// True when the folder is there afterwards.
bool MakeDataFolderOf(const std::string& dataFilePath);
