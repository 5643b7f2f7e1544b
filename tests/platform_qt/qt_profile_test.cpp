/*
 * Checks that integers written by section and key through one QtProfile reach the INI text on disk
 * and are read by a later instance on the same file, alone and as part of AppSettings.
 */
#include "platform/qt_profile.h"

#include <gtest/gtest.h>

#include "store/app_settings.h"
#include "support/temp_dir.h"

namespace {

TEST(QtProfile, KeepsIntegersBySectionInTheNativeFile) {
  TempDir dir;
  const std::string file = dir.File("Gleanpost.conf");
  {
    // The inner block destroys this instance before the raw text is read, so the check sees what
    // it left on disk.
    QtProfile profile(file);
    EXPECT_TRUE(profile.WriteProfileInt("Config", "TTU", 30));
    EXPECT_TRUE(profile.WriteProfileInt("Frame", "Left", -1));
  }
  const std::string text = ReadFileBytes(file);
  EXPECT_NE(text.find("[Config]\nTTU=30"), std::string::npos) << text;
  EXPECT_NE(text.find("[Frame]\nLeft=-1"), std::string::npos) << text;

  QtProfile again(file);
  EXPECT_EQ(again.GetProfileInt("Config", "TTU", 60), 30);
  EXPECT_EQ(again.GetProfileInt("Frame", "Left", 5), -1);
  EXPECT_EQ(again.GetProfileInt("Config", "Missing", 7), 7);
}

TEST(QtProfile, ValueThatIsNoIntegerReadsAsTheDefault) {
  TempDir dir;
  WriteFileBytes(dir.File("p.conf"), "[Config]\nTTU=often\nMaxSave=250\n");
  QtProfile profile(dir.File("p.conf"));
  // "often" falls back to the caller's 60, while its neighbour MaxSave still reads 250 instead of
  // 500.
  EXPECT_EQ(profile.GetProfileInt("Config", "TTU", 60), 60);
  EXPECT_EQ(profile.GetProfileInt("Config", "MaxSave", 500), 250);
}

TEST(QtProfile, SettingsSurviveARestart) {
  TempDir dir;
  AppSettings chosen;
  chosen.m_nListColumn = 1;
  chosen.m_bListAsc = 1;
  {
    QtProfile profile(dir.File("p.conf"));
    chosen.WriteSettings(profile);
  }
  QtProfile profile(dir.File("p.conf"));
  AppSettings next;
  next.ReadSettings(profile);
  EXPECT_EQ(next.m_nListColumn, 1);
  EXPECT_EQ(next.m_bListAsc, 1);
  // The test leaves m_nTTU alone, so it must still be 60.
  EXPECT_EQ(next.m_nTTU, 60);
}

}  // namespace
