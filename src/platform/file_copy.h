#pragma once

// Keeping a file as it is before something is written over it: a copy beside it whose name
// says why and when, so that nothing the user had is lost to a fresh write.

#include <string>

// Copies `path` whole to "<path>.<reason>-YYYYMMDD-HHMMSS" (local time) in the same folder, or
// with "-2", "-3" ... after that when the name is taken; an existing file is never replaced.
// The copy keeps the file's permission bits and its time of last change. Returns the copy's
// path, or empty when the file could not be read or the copy not written whole.
std::string KeepCopyBeside(const std::string& path, const std::string& reason);
