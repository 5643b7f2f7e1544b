/*
 * Maps the profile interface onto one QSettings object, with each value under a key built from its
 * section and name. The writers sync at once and return the resulting status, so a caller learns
 * of a failed write.
 */
#include "qt_profile.h"

#include <QSettings>
#include <QString>

namespace {

// QSettings splits keys at '/', so "Config" and "Width" give the entry Width in the group
// [Config].
QString Key(const std::string& section, const std::string& name) {
  return QString::fromStdString(section + "/" + name);
}

}  // namespace

QtProfile::QtProfile() : settings_(std::make_unique<QSettings>("Morv", "Gleanpost")) {}

QtProfile::QtProfile(const std::string& file)
    : settings_(
          std::make_unique<QSettings>(QString::fromStdString(file), QSettings::NativeFormat)) {}

// Defined here because unique_ptr needs the complete QSettings type to delete it.
QtProfile::~QtProfile() = default;

int QtProfile::GetProfileInt(const std::string& section, const std::string& name,
                             int defaultValue) {
  const QVariant value = settings_->value(Key(section, name));
  if (!value.isValid()) return defaultValue;
  bool ok = false;
  // Numeric text converts too; text such as "abc" clears ok and yields the default.
  const int number = value.toInt(&ok);
  return ok ? number : defaultValue;
}

bool QtProfile::WriteProfileInt(const std::string& section, const std::string& name, int value) {
  settings_->setValue(Key(section, name), value);
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

std::string QtProfile::GetProfileString(const std::string& section, const std::string& name,
                                        const std::string& defaultValue) {
  const QVariant value = settings_->value(Key(section, name));
  if (!value.isValid()) return defaultValue;
  return value.toString().toStdString();
}

bool QtProfile::WriteProfileString(const std::string& section, const std::string& name,
                                   const std::string& value) {
  // Removing the key makes later reads return their default.
  if (value.empty()) {
    settings_->remove(Key(section, name));
  } else {
    settings_->setValue(Key(section, name), QString::fromStdString(value));
  }
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}
