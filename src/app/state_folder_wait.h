#pragma once

// The reader's start on a state folder whose lock something else holds. A command of the tool
// holds it only while it runs: the reader waits for it (saying so when it takes more than a
// moment, with a way out), and so reads config.xml only once the command has written it. A
// reader holds it for its whole run: when that reader could not be woken (it runs in another
// session), waiting would never end, so the user is told which folder is in use instead.

#include <string>

#include "platform/reader_lock.h"

class MessageBox;

enum class StateFolderWait {
  kTaken,        // `lock` holds the folder now
  kGivenUp,      // the user chose to quit while waiting
  kReaderHolds,  // another reader holds it (the user has been told)
};

// Waits until `lock` takes the lock of `dir`, which another process holds now.
StateFolderWait WaitForStateFolder(ReaderLock& lock, const std::string& dir, MessageBox& messages);

// Tells the user (and the standard error) that a reader of another session holds `dir`.
void TellFolderInUse(const std::string& dir, MessageBox& messages);
