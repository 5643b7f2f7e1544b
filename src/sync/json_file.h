#pragma once

// The sync's own files (state, articles, journal) are small JSON documents in the state
// folder's "Sync/", each replaced whole (platform/atomic_file.h) so a kill leaves the old one or
// the new one. Texts inside are UTF-8.

#include <string>

#include <nlohmann/json.hpp>

// The folder of the sync's files: GetAppDir() followed by "Sync/".
std::string SyncDir();

// The document in `path`; a missing file gives null and success. A file that is not JSON or
// not of `format` is an error (code page); `doc` is then null.
std::string ReadJsonFile(const std::string& path, const char* format, nlohmann::json& doc);
// Writes `doc` with its "format" set, creating the folder. Error text.
std::string WriteJsonFile(const std::string& path, const char* format, nlohmann::json doc);
