#pragma once

// The command line of gleanpost-cli after its global options: the subcommand's words, with
// helpers to take its options.

#include <string>
#include <vector>

class CliArgs {
 public:
  explicit CliArgs(std::vector<std::string> words) : words_(std::move(words)) {}

  // Removes "--name VALUE" and gives VALUE; false when absent. `ok` turns false when the option
  // is present without a value.
  bool TakeOption(const std::string& name, std::string& value, bool& ok);
  // Removes every "--name VALUE" and gives the values.
  std::vector<std::string> TakeAll(const std::string& name, bool& ok);
  // Removes "--name"; true when it was there.
  bool TakeFlag(const std::string& name);
  // The words left, in order.
  const std::vector<std::string>& Rest() const { return words_; }

 private:
  std::vector<std::string> words_;
};

// A decimal 32-bit integer; false for anything else.
bool ParseInt(const std::string& text, int& value);
