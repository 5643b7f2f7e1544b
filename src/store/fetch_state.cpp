#include "store/fetch_state.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"

namespace {

constexpr char kMagic[] = "Gleanpost fetch state 1";
constexpr char kRetryAfter[] = "retry-after";
constexpr char kFailingSince[] = "failing-since";

}  // namespace

std::string FetchStatePath(const std::string& url) {
  return DataFileSidecarPath(url, kFetchStateSuffix);
}

FetchState ReadFetchState(const std::string& url) {
  FetchState state;
  std::ifstream file(FetchStatePath(url), std::ios::binary);
  std::string magic, address;
  if (!file || !std::getline(file, magic) || !std::getline(file, address)) return state;
  if (magic != kMagic || address != url) return state;
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    long long seconds = 0;
    if (name == kRetryAfter && words >> seconds) {
      state.retryUntil = static_cast<std::time_t>(seconds);
    } else if (name == kFailingSince && words >> seconds) {
      int count = 0;
      words >> count;
      state.failingSince = static_cast<std::time_t>(seconds);
      state.failures = count;
    }
  }
  return state;
}

bool WriteFetchState(const std::string& url, const FetchState& state) {
  if (state.empty() || url.find_first_of("\r\n") != std::string::npos) {
    RemoveFetchState(url);
    return state.empty();
  }
  std::string text = std::string(kMagic) + "\n" + url + "\n";
  if (state.retryUntil != 0)
    text += std::string(kRetryAfter) + " " + std::to_string(state.retryUntil) + "\n";
  if (state.failingSince != 0) {
    text += std::string(kFailingSince) + " " + std::to_string(state.failingSince) + " " +
            std::to_string(state.failures) + "\n";
  }
  MakeDataFolderOf(FetchStatePath(url));
  return WriteFileAtomically(FetchStatePath(url), text, /*makeWritable=*/true);
}

void RemoveFetchState(const std::string& url) { std::remove(FetchStatePath(url).c_str()); }

FetchState RecordFetchFailure(const std::string& url, std::time_t now) {
  DataFileLock lock(DataFilePath(url));
  FetchState state = ReadFetchState(url);
  if (state.failingSince == 0 || state.failingSince > now) {
    state.failingSince = now;
    state.failures = 0;
  }
  ++state.failures;
  WriteFetchState(url, state);
  return state;
}

void RecordFetchSuccess(const std::string& url) {
  struct stat st;
  if (stat(FetchStatePath(url).c_str(), &st) != 0) return;  // the usual case: nothing to end
  // The server answered: its pause is over, and so is the run of failures.
  DataFileLock lock(DataFilePath(url));
  RemoveFetchState(url);
}

bool FailingForGood(const FetchState& state, std::time_t now) {
  return state.failingSince != 0 && state.failures >= kFailingTries &&
         now - state.failingSince >= static_cast<std::time_t>(kFailingDays) * 24 * 60 * 60;
}
