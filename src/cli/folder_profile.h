#pragma once

// The profile as the reader of the tool's state folder keeps it (platform/state_folder_profile.h):
// its sync account is the folder's own. QtCore's QSettings, as the reader writes it.

#include "platform/profile.h"
#include "platform/qt_profile.h"
#include "platform/state_folder_profile.h"
#include "sync/sync_account.h"

class FolderProfile {
 public:
  FolderProfile();
  Profile& get() { return folder_; }

 private:
  QtProfile shared_;
  StateFolderProfile folder_;
};

// The state folder's sync account (empty: none).
SyncAccount LoadFolderSyncAccount();
