#pragma once

// The registry values the maker's programs share, kept with QSettings: the key "Morv/COMMON"
// is QSettings("Morv", "COMMON") (the registry on Windows, ~/.config/Morv/COMMON.conf here).
// Safe on any thread: each call opens its own settings object.

#include <QString>

class CRegHelper {
 public:
  // The value `name` of the key (organization, application). Found (true) when it is there and
  // not empty: `result` is the value. Otherwise `result` is `defaultText`, and with `create`
  // the key is made and `defaultText` written as the value.
  bool ReadString(const QString& organization, const QString& application, const QString& name,
                  QString& result, const QString& defaultText, bool create);
  // Writes `text` as the value `name`; false when a name is empty or the write failed.
  bool WriteString(const QString& organization, const QString& application, const QString& name,
                   const QString& text);
};
