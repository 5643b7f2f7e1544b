#include "platform/state_folder_profile.h"

#include <gtest/gtest.h>

#include "support/memory_profile.h"

namespace {

// Two readers on two state folders share one profile file. Each reads its settings and window
// state at start and writes them all back at close: each keeps its own, and the one closed last
// undoes nothing of the other's.
TEST(StateFolderProfile, TwoReadersOnTwoFoldersKeepEachOnesSettings) {
  MemoryProfile file;
  file.values["Config/NewsTime"] = 5;  // what an earlier version left: both start from it
  StateFolderProfile first(file, "/home/me/a/");
  StateFolderProfile second(file, "/home/me/b/");
  EXPECT_EQ(first.GetProfileInt("Config", "NewsTime", 2), 5);
  EXPECT_EQ(second.GetProfileInt("Config", "NewsTime", 2), 5);
  EXPECT_EQ(first.GetProfileInt("Frame", "RightSP", -1), -1);
  EXPECT_EQ(second.GetProfileInt("Frame", "RightSP", -1), -1);

  EXPECT_TRUE(first.WriteProfileInt("Config", "NewsTime", 333 % 10));  // the user's change
  EXPECT_TRUE(first.WriteProfileInt("Frame", "RightSP", 250));
  EXPECT_TRUE(second.WriteProfileInt("Frame", "RightSP", 180));
  EXPECT_TRUE(second.WriteProfileInt("Config", "NewsTime", 5));  // the close: unchanged

  StateFolderProfile firstAgain(file, "/home/me/a/");
  StateFolderProfile secondAgain(file, "/home/me/b/");
  EXPECT_EQ(firstAgain.GetProfileInt("Config", "NewsTime", 2), 3);
  EXPECT_EQ(firstAgain.GetProfileInt("Frame", "RightSP", -1), 250);
  EXPECT_EQ(secondAgain.GetProfileInt("Config", "NewsTime", 2), 5);
  EXPECT_EQ(secondAgain.GetProfileInt("Frame", "RightSP", -1), 180);
  EXPECT_EQ(file.values["Config/NewsTime"], 5);  // the shared section is left as it was
  EXPECT_EQ(file.values.count(StateFolderSection("/home/me/b/", "Config") + "/NewsTime"), 0u);
}

}  // namespace
