/*
 * Checks how the application settings and the main window's placement travel to and from a profile
 * of named integers. MemoryProfile stands in for the real store and records the names read and
 * written, so the tests can pin the order of access as well as the values. Frame state passes
 * through two steps: ReadFrameValues collects the stored numbers, then LoadFrameState fits them to
 * a given screen and fills in defaults for what is missing.
 */
#include <gtest/gtest.h>

#include "store/app_settings.h"
#include "store/frame_state.h"
#include "support/memory_profile.h"

namespace {

// Compared whole against both the reads and the writes of a profile, so the order here matters as
// much as the spelling.
const std::vector<std::string> kConfigNames = {
    "Config/TTU",        "Config/MaxSave", "Config/NewsTime", "Config/ShowNews",
    "Config/ListColumn", "Config/ListAsc", "Config/ReadType", "Config/UpdateAll"};

// Every value away from its default.
AppSettings Changed() {
  // A setting left at its default here would let the round trip pass even if that setting were
  // never written or read.
  AppSettings s;
  s.m_nTTU = 30;
  s.m_nMaxSave = 10;
  s.m_nNewsTime = 5;
  s.m_bShowNews = 0;
  s.m_nListColumn = 1;
  s.m_bListAsc = 1;
  s.m_nReadType = 1;
  s.m_bUpdateAll = 0;
  return s;
}

TEST(AppSettings, DefaultsWhenNothingIsStored) {
  MemoryProfile profile;
  AppSettings s;
  // Set away from the default first, so the test shows that ReadSettings overwrites a value
  // already held when nothing is stored for it.
  s.m_nTTU = 1440;
  s.ReadSettings(profile);
  EXPECT_EQ(s.m_nTTU, 60);
  EXPECT_EQ(s.m_nMaxSave, 500);
  EXPECT_EQ(s.m_nNewsTime, 2);
  EXPECT_EQ(s.m_bShowNews, 1);
  EXPECT_EQ(s.m_nListColumn, 2);
  EXPECT_EQ(s.m_bListAsc, 0);
  EXPECT_EQ(s.m_nReadType, 0);
  EXPECT_EQ(s.m_bUpdateAll, 1);
  EXPECT_EQ(profile.reads, kConfigNames);
}

TEST(AppSettings, WritesAndReadsTheEightValuesByName) {
  MemoryProfile profile;
  Changed().WriteSettings(profile);
  EXPECT_EQ(profile.writes, kConfigNames);
  EXPECT_EQ(profile.values["Config/ListColumn"], 1);
  AppSettings back;
  back.ReadSettings(profile);
  EXPECT_EQ(back.m_nTTU, 30);
  EXPECT_EQ(back.m_nMaxSave, 10);
  EXPECT_EQ(back.m_nNewsTime, 5);
  EXPECT_EQ(back.m_bShowNews, 0);
  EXPECT_EQ(back.m_nListColumn, 1);
  EXPECT_EQ(back.m_bListAsc, 1);
  EXPECT_EQ(back.m_nReadType, 1);
  EXPECT_EQ(back.m_bUpdateAll, 0);
}

// Column and direction of the list sort stay at 1 and 1 from Changed(), although their defaults
// are 2 and 0; the other six go back.
TEST(AppSettings, RestoreDefaultsKeepsTheSortOrder) {
  AppSettings s = Changed();
  s.RestoreDefaults();
  EXPECT_EQ(s.m_nTTU, 60);
  EXPECT_EQ(s.m_nMaxSave, 500);
  EXPECT_EQ(s.m_nNewsTime, 2);
  EXPECT_EQ(s.m_bShowNews, 1);
  EXPECT_EQ(s.m_nReadType, 0);
  EXPECT_EQ(s.m_bUpdateAll, 1);
  EXPECT_EQ(s.m_nListColumn, 1);
  EXPECT_EQ(s.m_bListAsc, 1);
}

// The work area starts 40 below the screen's top edge, so a test can tell work-area coordinates
// from screen coordinates.
ScreenGeometry Screen() {
  ScreenGeometry screen;
  screen.workLeft = 0;
  screen.workTop = 40;  // a panel along the top
  screen.screenWidth = 1920;
  screen.screenHeight = 1080;
  screen.iconWidth = 32;
  screen.iconHeight = 32;
  return screen;
}

// Arguments run top, left, bottom, right, with the vertical edge first; swapping a pair still
// compiles, as all are int.
StoredFrameValues Stored(int status, int top, int left, int bottom, int right) {
  StoredFrameValues v;
  v.status = status;
  v.top = top;
  v.left = left;
  v.bottom = bottom;
  v.right = right;
  return v;
}

TEST(LoadFrameState, NothingStoredOpensMaximisedWithDefaultPanes) {
  MemoryProfile profile;
  const FramePlacement p = LoadFrameState(ReadFrameValues(profile), Screen());
  EXPECT_EQ(p.showCommand, 3);
  EXPECT_FALSE(p.hasGeometry);
  EXPECT_EQ(p.rightSP, 200);
  EXPECT_EQ(p.leftSP, 150);
  EXPECT_EQ(std::vector<int>(p.col, p.col + 4), (std::vector<int>{25, 450, 100, 200}));
  // The placement is read up to the first missing value only.
  EXPECT_EQ(profile.reads.front(), "Frame/Status");
  // With Status missing, the reads of Top to Right are skipped and the next name asked for is the
  // first pane value.
  EXPECT_EQ(profile.reads.at(1), "Frame/RightSP");
}

// Stored edges are relative to the work area: y = 10 + 40 = 50 and x = 20 + 0 = 20. The size is
// the difference of the edges, 820 - 20 = 800 by 610 - 10 = 600.
TEST(LoadFrameState, StoredPlacementMovesIntoTheWorkArea) {
  const FramePlacement p = LoadFrameState(Stored(1, 10, 20, 610, 820), Screen());
  EXPECT_EQ(p.showCommand, 1);
  EXPECT_TRUE(p.hasGeometry);
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, 50);
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.height, 600);
}

// One missing edge discards the whole placement, including the stored status of 1, which becomes
// 3. Pane values are judged one by one: Col1 keeps its 500 while Col0 falls back to 25.
TEST(LoadFrameState, MissingRightOpensMaximisedButReadsThePanes) {
  MemoryProfile profile;
  profile.values = {{"Frame/Status", 1},   {"Frame/Top", 10},      {"Frame/Left", 20},
                    {"Frame/Bottom", 610}, {"Frame/RightSP", 300}, {"Frame/Col1", 500}};
  const FramePlacement p = LoadFrameState(ReadFrameValues(profile), Screen());
  EXPECT_EQ(p.showCommand, 3);
  EXPECT_FALSE(p.hasGeometry);
  EXPECT_EQ(p.rightSP, 300);
  EXPECT_EQ(p.leftSP, 150);
  EXPECT_EQ(p.col[1], 500);
  EXPECT_EQ(p.col[0], 25);
}

// -1 marks an absent value, so a left edge really stored as -1 cannot be told from none and costs
// the window its placement.
TEST(LoadFrameState, StoredMinusOneCountsAsMissing) {
  MemoryProfile profile;
  profile.values = {{"Frame/Status", 1},   {"Frame/Top", 10},    {"Frame/Left", -1},
                    {"Frame/Bottom", 610}, {"Frame/Right", 820}, {"Frame/LeftSP", -1}};
  const FramePlacement p = LoadFrameState(ReadFrameValues(profile), Screen());
  EXPECT_EQ(p.showCommand, 3);
  EXPECT_FALSE(p.hasGeometry);
  EXPECT_EQ(p.leftSP, 150);
}

// A position too far right or down is pulled back until one icon's width or height remains
// visible: x = 1920 - 32 = 1888, y = 1080 - 32 = 1048. The size and the show command are left
// alone.
TEST(LoadFrameState, OffScreenWindowKeepsACornerOnScreen) {
  const FramePlacement right = LoadFrameState(Stored(1, 10, 5000, 610, 5800), Screen());
  EXPECT_EQ(right.x, 1920 - 32);
  EXPECT_EQ(right.width, 800);
  const FramePlacement below = LoadFrameState(Stored(3, 4000, 20, 4600, 820), Screen());
  EXPECT_EQ(below.y, 1080 - 32);
  EXPECT_EQ(below.showCommand, 3);
}

// The values differ from one another, so two names swapped on either the write or the read side
// would show up in the values checked after reading back.
TEST(SaveFrameState, WritesTheElevenValuesInOrder) {
  MemoryProfile profile;
  FrameStateToSave state;
  state.status = 2;
  state.top = 1;
  state.left = 2;
  state.bottom = 3;
  state.right = 4;
  state.rightSP = 5;
  state.leftSP = 6;
  state.col[3] = 7;
  WriteFrameValues(profile, state);
  EXPECT_EQ(profile.writes,
            (std::vector<std::string>{"Frame/Status", "Frame/Top", "Frame/Left", "Frame/Bottom",
                                      "Frame/Right", "Frame/RightSP", "Frame/LeftSP", "Frame/Col0",
                                      "Frame/Col1", "Frame/Col2", "Frame/Col3"}));
  const StoredFrameValues back = ReadFrameValues(profile);
  EXPECT_EQ(back.status, 2);
  EXPECT_EQ(back.right, 4);
  EXPECT_EQ(back.col[3], 7);
}

}  // namespace
