/*
 * Creates the data directory, then takes the folder's lock unless a reader is running, and
 * explains a refusal on standard error.
 */
#include "state_folder_lock.h"

#include <iostream>
#include <string>

#include "platform/paths.h"

bool LockStateFolder(ReaderLock& lock) {
  const std::string dir = GetAppDir();
  EnsureDirectory(GetDataDir());
  if (IsReaderRunning(dir) || !lock.Acquire(dir)) {
    std::cerr << "砾舟RSS阅读器正在使用状态文件夹 " << dir
              << "（或另一个命令正在修改它）；请先退出阅读器，频道树没有改变。\n";
    return false;
  }
  return true;
}
