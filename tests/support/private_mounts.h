#pragma once

// File systems that fail the way a user's do: a small one that is full, and one mounted
// read-only. A test program that uses them calls EnterPrivateMounts() before anything else
// (a namespace-scope initializer does): it then runs again in a mount namespace of its own,
// where it may mount them without touching the machine's mounts and without being root (a user
// namespace maps the user to root there). Where the machine gives no such namespace, the
// program runs as it is and the tests that need one are skipped.

#include <cstddef>
#include <string>

// Re-runs the program in its own mount namespace unless it already runs in one (or none can be
// had). Returns only in the program that is to run the tests.
bool EnterPrivateMounts();
// True when this process runs in a mount namespace of its own.
bool PrivateMountsAvailable();

// A tmpfs mounted on a folder for the life of the object.
class SmallDisk {
 public:
  // `dir` must be an empty folder.
  SmallDisk(const std::string& dir, size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Ok() const { return mounted_; }
  // Writes a file until no byte more fits.
  void Fill();
  // Mounts it again, read-only.
  bool MakeReadOnly();

 private:
  std::string dir_;
  bool mounted_ = false;
};
