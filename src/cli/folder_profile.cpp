/*
 * Opens the state folder's profile and reads its sync account.
 */
#include "cli/folder_profile.h"

#include "platform/paths.h"

// shared_ is declared before folder_, so it is already constructed when passed here.
FolderProfile::FolderProfile() : folder_(shared_, GetAppDir()) {}

SyncAccount LoadFolderSyncAccount() {
  FolderProfile profile;
  return LoadSyncAccount(profile.get());
}
