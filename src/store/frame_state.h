#pragma once

// The main window's geometry kept in the profile's "Frame" section, and the arithmetic that
// places the window from it. For every value, -1 stands for a missing one.

#include "platform/profile.h"

// The eleven values as stored; -1 where a value is missing.
struct StoredFrameValues {
  int status = -1;  // show state: 1 normal, 2 minimised, 3 maximised
  int top = -1;     // the restored rectangle, in work-area coordinates
  int left = -1;
  int bottom = -1;
  int right = -1;
  int rightSP = -1;  // outer splitter (left column | right column), pixels
  int leftSP = -1;   // splitter inside the right column (item list | item pane), pixels
  int col[4] = {-1, -1, -1, -1};  // item-list column widths
};

// Reads Status, Top, Left, Bottom and Right in that order, stopping at the first missing one,
// then the splitters and the columns.
StoredFrameValues ReadFrameValues(Profile& profile);

// What SaveFrameState writes: the placement's show state and restored rectangle (work-area
// coordinates), the splitter positions and the column widths.
struct FrameStateToSave {
  int status = 1;
  int top = 0, left = 0, bottom = 0, right = 0;
  int rightSP = 200, leftSP = 150;
  int col[4] = {25, 450, 100, 200};
};
void WriteFrameValues(Profile& profile, const FrameStateToSave& state);

struct ScreenGeometry {
  int workLeft = 0, workTop = 0;  // the work area's top-left corner
  int screenWidth = 0, screenHeight = 0;
  int iconWidth = 32, iconHeight = 32;  // a standard icon
};

// Where and how the main window comes up.
struct FramePlacement {
  int showCommand = 3;       // maximised unless all five placement values were stored
  bool hasGeometry = false;  // false: the platform's default size and position
  int x = 0, y = 0, width = 0, height = 0;
  int rightSP = 200, leftSP = 150;
  int col[4] = {25, 450, 100, 200};
};

// The window's rectangle moved from work-area to screen coordinates and kept so that at least a
// corner of it is on screen; every stored splitter and column value replaces its default.
FramePlacement LoadFrameState(const StoredFrameValues& stored, const ScreenGeometry& screen);
