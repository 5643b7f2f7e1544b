#pragma once

// Runs gleanpost-cli (GP_CLI_PATH) on a state folder and gives its exit code and output.

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The tool with `--home home` and `args`; its output goes through files in `io`.
inline CliRun RunCli(const std::string& home, const std::vector<std::string>& args,
                     const TempDir& io) {
  std::string command = ShellQuote(GP_CLI_PATH) + " --home " + ShellQuote(home);
  for (const std::string& arg : args)
    command += " " + ShellQuote(arg);
  command += " </dev/null >" + ShellQuote(io.File("out")) + " 2>" + ShellQuote(io.File("err"));
  CliRun run;
  const int status = std::system(command.c_str());
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFileBytes(io.File("out"));
  run.err = ReadFileBytes(io.File("err"));
  return run;
}
