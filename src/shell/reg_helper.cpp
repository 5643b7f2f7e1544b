/*
 * Reads and writes single text values through QSettings, optionally storing the default when a
 * read finds nothing.
 */
#include "shell/reg_helper.h"

#include <QSettings>

bool CRegHelper::ReadString(const QString& organization, const QString& application,
                            const QString& name, QString& result, const QString& defaultText,
                            bool create) {
  QSettings key(organization, application);
  const QString value = key.value(name).toString();
  // A stored empty text counts as missing, so `create` overwrites it with the default. That call
  // still returns false; the next one finds the value if the default is not empty.
  if (!value.isEmpty()) {
    result = value;
    return true;
  }
  result = defaultText;
  if (create) {
    key.setValue(name, defaultText);
    key.sync();
  }
  return false;
}

bool CRegHelper::WriteString(const QString& organization, const QString& application,
                             const QString& name, const QString& text) {
  if (organization.isEmpty() || application.isEmpty() || name.isEmpty()) return false;
  QSettings key(organization, application);
  key.setValue(name, text);
  // setValue may only cache the change; sync writes it out, so that status can report a failed
  // write.
  key.sync();
  return key.status() == QSettings::NoError;
}
