#include "frame_state.h"

#include <algorithm>

namespace {

const char kSection[] = "Frame";
const char* const kColumns[4] = {"Col0", "Col1", "Col2", "Col3"};

}  // namespace

StoredFrameValues ReadFrameValues(Profile& profile) {
  StoredFrameValues v;
  int* const placement[] = {&v.status, &v.top, &v.left, &v.bottom, &v.right};
  const char* const names[] = {"Status", "Top", "Left", "Bottom", "Right"};
  for (int i = 0; i < 5; ++i) {
    *placement[i] = profile.GetProfileInt(kSection, names[i], -1);
    if (*placement[i] == -1) break;
  }
  v.rightSP = profile.GetProfileInt(kSection, "RightSP", -1);
  v.leftSP = profile.GetProfileInt(kSection, "LeftSP", -1);
  for (int i = 0; i < 4; ++i)
    v.col[i] = profile.GetProfileInt(kSection, kColumns[i], -1);
  return v;
}

void WriteFrameValues(Profile& profile, const FrameStateToSave& s) {
  profile.WriteProfileInt(kSection, "Status", s.status);
  profile.WriteProfileInt(kSection, "Top", s.top);
  profile.WriteProfileInt(kSection, "Left", s.left);
  profile.WriteProfileInt(kSection, "Bottom", s.bottom);
  profile.WriteProfileInt(kSection, "Right", s.right);
  profile.WriteProfileInt(kSection, "RightSP", s.rightSP);
  profile.WriteProfileInt(kSection, "LeftSP", s.leftSP);
  for (int i = 0; i < 4; ++i)
    profile.WriteProfileInt(kSection, kColumns[i], s.col[i]);
}

FramePlacement LoadFrameState(const StoredFrameValues& stored, const ScreenGeometry& screen) {
  FramePlacement p;
  const bool placed = stored.status != -1 && stored.top != -1 && stored.left != -1 &&
                      stored.bottom != -1 && stored.right != -1;
  if (placed) {
    p.showCommand = stored.status;
    p.hasGeometry = true;
    p.width = stored.right - stored.left;
    p.height = stored.bottom - stored.top;
    p.x = std::min(stored.left + screen.workLeft, screen.screenWidth - screen.iconWidth);
    p.y = std::min(stored.top + screen.workTop, screen.screenHeight - screen.iconHeight);
  }
  if (stored.rightSP != -1) p.rightSP = stored.rightSP;
  if (stored.leftSP != -1) p.leftSP = stored.leftSP;
  for (int i = 0; i < 4; ++i) {
    if (stored.col[i] != -1) p.col[i] = stored.col[i];
  }
  return p;
}
