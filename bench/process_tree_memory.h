#pragma once

// The memory of a process and all its descendants (the web engine's zygote and renderers): the
// resident and proportional sizes the kernel reports, and the proportional size the tree would
// have on a machine of its own.
//
// The kernel splits a shared page among every process that maps it, so the tree's PSS falls when
// other programs happen to map the same libraries (other readers, other runs of the web engine)
// and rises when they end. `quietPssKb` splits each page resident in the tree only among the
// tree's processes and the `coSharers` given (the X server the tree draws on, which maps its
// shared window buffers and much of the same graphics stack): the figure a quiet machine would
// show, whatever else runs. It needs the page frame numbers of /proc/PID/pagemap, which only
// root may read; otherwise it is -1.

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bench {

struct TreeMemory {
  int processes = 0;
  long rootRssKb = 0;  // the first process alone
  long rssKb = 0;
  long pssKb = 0;
  double quietPssKb = -1;
};

// The value of `key` ("VmRSS:", "Pss:") in a /proc status-like file, in kB; 0 when absent.
inline long ProcValueKb(const std::string& file, const char* key) {
  std::ifstream in(file);
  const size_t length = std::strlen(key);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, length, key) == 0) return std::atol(line.c_str() + length);
  }
  return 0;
}

// `root` and every process below it (any of a process's threads may have started a child).
inline std::vector<pid_t> ProcessTree(pid_t root) {
  std::vector<pid_t> tree{root};
  for (size_t i = 0; i < tree.size(); ++i) {
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(tree[i]) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      std::ifstream children(task.path() / "children");
      for (pid_t child; children >> child;)
        tree.push_back(child);
    }
  }
  return tree;
}

// The page frames resident in `pid`'s mappings, each once. False when they cannot be read
// (the process is gone, or the frame numbers read as zero: not root).
inline bool ResidentFrames(pid_t pid, std::vector<uint64_t>& frames) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::FILE* pagemap = std::fopen(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), "rb");
  if (!maps || !pagemap) {
    if (pagemap) std::fclose(pagemap);
    return false;
  }
  const uint64_t pageSize = 4096;
  std::vector<uint64_t> entries;
  bool anyPresent = false;
  bool anyFrame = false;
  for (std::string line; std::getline(maps, line);) {
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &start, &end) != 2) continue;
    if (line.find("[vsyscall]") != std::string::npos) continue;
    entries.resize((end - start) / pageSize);
    if (entries.empty()) continue;
    if (std::fseek(pagemap, static_cast<long>(start / pageSize * 8), SEEK_SET) != 0) continue;
    const size_t got = std::fread(entries.data(), 8, entries.size(), pagemap);
    for (size_t i = 0; i < got; ++i) {
      if (!(entries[i] >> 63)) continue;  // not resident
      anyPresent = true;
      const uint64_t frame = entries[i] & ((uint64_t(1) << 55) - 1);
      if (frame == 0) continue;
      anyFrame = true;
      frames.push_back(frame);
    }
  }
  std::fclose(pagemap);
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return anyFrame || !anyPresent;
}

inline TreeMemory MeasureTree(pid_t root, const std::vector<pid_t>& coSharers = {}) {
  TreeMemory memory;
  const std::vector<pid_t> tree = ProcessTree(root);
  // Per resident frame: how many of the tree's processes map it, and how many co-sharers.
  std::unordered_map<uint64_t, std::pair<int, int>> mappers;
  bool quiet = true;
  std::vector<uint64_t> frames;
  for (pid_t pid : tree) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const long rss = ProcValueKb(proc + "/status", "VmRSS:");
    if (rss == 0) continue;  // gone meanwhile, or a zombie
    if (pid == root) memory.rootRssKb = rss;
    ++memory.processes;
    memory.rssKb += rss;
    memory.pssKb += ProcValueKb(proc + "/smaps_rollup", "Pss:");
    frames.clear();
    if (!quiet || !ResidentFrames(pid, frames)) {
      quiet = false;
      continue;
    }
    for (uint64_t frame : frames)
      ++mappers[frame].first;
  }
  for (pid_t pid : coSharers) {
    frames.clear();
    if (!quiet || !ResidentFrames(pid, frames)) continue;
    for (uint64_t frame : frames) {
      const auto found = mappers.find(frame);
      if (found != mappers.end()) ++found->second.second;
    }
  }
  if (!quiet) return memory;
  double pages = 0;
  for (const auto& [frame, count] : mappers)
    pages += static_cast<double>(count.first) / (count.first + count.second);
  memory.quietPssKb = pages * 4;
  return memory;
}

inline double Mb(double kb) { return kb / 1024.0; }

}  // namespace bench
