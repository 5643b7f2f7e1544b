#pragma once

// The user's settings: the eight values of the profile's "Config" section.

#include "platform/profile.h"

struct AppSettings {
  int m_nTTU = 60;       // TTU: interval in minutes given to a new channel
  int m_nMaxSave = 500;  // MaxSave: items a new channel keeps
  int m_nNewsTime = 2;   // NewsTime: seconds the new-item notifier stays
  int m_bShowNews = 1;   // ShowNews: 1 announces new items
  int m_nListColumn =
      2;  // ListColumn: the item list's sort column (0 read, 1 title, 2 time, 3 author)
  int m_bListAsc = 0;    // ListAsc: 1 ascending
  int m_nReadType = 0;   // ReadType: 0 an item's summary, 1 its full page
  int m_bUpdateAll = 1;  // UpdateAll: 1 updates every channel once the window is up

  // Reads the eight values, each with its default, in the order above.
  void ReadSettings(Profile& profile);
  // Writes the eight values in the same order.
  void WriteSettings(Profile& profile) const;
  // Puts six values back to their defaults; the sort column and direction stay. Writes nothing.
  void RestoreDefaults();
};
