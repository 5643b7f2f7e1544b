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

// The sync account belongs to its state folder (its Sync/ files live there): a folder without
// one never takes the shared section's or another folder's, and removing it brings no other back.
TEST(StateFolderProfile, SyncAccountOfOneFolderIsNoOtherFoldersAccount) {
  MemoryProfile file;
  file.texts["Sync/Server"] = "https://old.example.org/tt-rss/";  // an earlier version's
  file.values["Secrets/FallbackNoticeShown"] = 1;
  file.texts["Config/Theme"] = "dark";
  StateFolderProfile first(file, "/home/me/a/");
  StateFolderProfile second(file, "/home/me/b/");
  EXPECT_EQ(first.GetProfileString("Sync", "Server", ""), "");
  EXPECT_EQ(first.GetProfileInt("Secrets", "FallbackNoticeShown", 0), 0);
  EXPECT_EQ(first.GetProfileString("Config", "Theme", ""), "dark");  // settings still fall back

  EXPECT_TRUE(first.WriteProfileString("Sync", "Server", "https://a.example.org/tt-rss/"));
  EXPECT_TRUE(second.WriteProfileString("Sync", "Server", "https://b.example.org/tt-rss/"));
  EXPECT_EQ(StateFolderProfile(file, "/home/me/a/").GetProfileString("Sync", "Server", ""),
            "https://a.example.org/tt-rss/");
  EXPECT_EQ(StateFolderProfile(file, "/home/me/b/").GetProfileString("Sync", "Server", ""),
            "https://b.example.org/tt-rss/");

  EXPECT_TRUE(first.WriteProfileString("Sync", "Server", ""));  // the account removed
  EXPECT_EQ(StateFolderProfile(file, "/home/me/a/").GetProfileString("Sync", "Server", "none"),
            "none");
  EXPECT_EQ(file.texts["Sync/Server"], "https://old.example.org/tt-rss/");
}

}  // namespace
