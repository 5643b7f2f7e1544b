#pragma once

// Where the program keeps its state, and small file-system tests. Paths are the file system's
// own bytes (UTF-8 on Linux) and always use '/'.

#include <string>

// Sets the state folder for the rest of the run (the `--home DIR` option). An empty text
// removes the override.
void SetAppDirOverride(const std::string& dir);

// The state folder, with a trailing '/': the override, else $GLEANPOST_HOME, else the folder of
// the running executable when it is writable and not the folder programs are installed into
// (the portable layout), else
// $XDG_DATA_HOME/Gleanpost/ ($HOME/.local/share/Gleanpost/ when XDG_DATA_HOME is unset).
// Nothing is created. Empty text when no folder can be had.
std::string GetAppDir();

// GetAppDir() followed by "Data/".
std::string GetDataDir();

// The folder of the running executable, with a trailing '/'; empty when it cannot be had.
std::string GetExecutableDir();

// True when the path is not empty and names a regular file that can be opened for reading.
bool FileExists(const std::string& path);

// Creates the folder and any missing parents. True when the folder exists afterwards.
bool EnsureDirectory(const std::string& path);

// True when a file can be made in the folder `dir` (one is made and removed at once).
bool CanWriteIn(const std::string& dir);

// A folder for the files the reader shows or hands to its browser (the item page, the start
// page): ours alone (mode 0700), under $XDG_RUNTIME_DIR or else the temporary folder, never a
// fixed name another user could have made first. When the usual name there is taken, a fresh
// folder is made, once per run, and removed with its files when the program ends. With a
// trailing '/'; empty when none can be had.
std::string GetPrivateTempDir();

// The part of the path before its last '/', without it ("." when there is none).
std::string DirectoryOf(const std::string& path);
