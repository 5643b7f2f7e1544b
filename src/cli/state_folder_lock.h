#pragma once

#include "platform/reader_lock.h"

// The state folder's lock for the whole of a command that changes config.xml: the reader's own,
// so neither a reader nor another such command changes the tree meanwhile. False (with the
// message on standard error) while the reader or another command holds it.
bool LockStateFolder(ReaderLock& lock);
