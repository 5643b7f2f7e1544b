/*
 * Carries the settings to and from a profile through one table that pairs each key with a member
 * pointer, so reading and writing use the same keys in the same order.
 */
#include "app_settings.h"

namespace {

const char kSection[] = "Config";

struct Value {
  const char* name;
  int AppSettings::*member;
};

constexpr Value kValues[] = {
    {"TTU", &AppSettings::m_nTTU},
    {"MaxSave", &AppSettings::m_nMaxSave},
    {"NewsTime", &AppSettings::m_nNewsTime},
    {"ShowNews", &AppSettings::m_bShowNews},
    {"ListColumn", &AppSettings::m_nListColumn},
    {"ListAsc", &AppSettings::m_bListAsc},
    {"ReadType", &AppSettings::m_nReadType},
    {"UpdateAll", &AppSettings::m_bUpdateAll},
};

}  // namespace

void AppSettings::ReadSettings(Profile& profile) {
  // Fallbacks come from the member initializers of a fresh object, not from the values this object
  // holds now, so earlier changes never become defaults.
  const AppSettings defaults;
  for (const Value& v : kValues) {
    this->*v.member = profile.GetProfileInt(kSection, v.name, defaults.*v.member);
  }
}

void AppSettings::WriteSettings(Profile& profile) const {
  for (const Value& v : kValues)
    profile.WriteProfileInt(kSection, v.name, this->*v.member);
}

void AppSettings::RestoreDefaults() {
  const AppSettings defaults;
  m_nTTU = defaults.m_nTTU;
  m_nMaxSave = defaults.m_nMaxSave;
  m_nNewsTime = defaults.m_nNewsTime;
  m_bShowNews = defaults.m_bShowNews;
  m_nReadType = defaults.m_nReadType;
  m_bUpdateAll = defaults.m_bUpdateAll;
}
