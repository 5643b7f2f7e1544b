/*
 * Asks the session bus for a known secret service and picks the store from the answer. The choice
 * is made anew on each OpenSecretStore call; a store already handed out does not change when a
 * service comes or goes.
 */
#include "open_secret_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStringList>

#include "secrets/file_secret_store.h"
#include "secrets/keychain_secret_store.h"

bool SecretServiceAvailable() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  const QStringList names = {QStringLiteral("org.freedesktop.secrets"),
                             QStringLiteral("org.kde.kwalletd6"),
                             QStringLiteral("org.kde.kwalletd5")};
  // Names the bus can start on demand. If this query fails, a service counts only when it is
  // already running.
  const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
  for (const QString& name : names) {
    if (bus.interface()->isServiceRegistered(name).value()) return true;
    if (activatable.isValid() && activatable.value().contains(name)) return true;
  }
  return false;
}

std::unique_ptr<SecretStore> OpenSecretStore(const std::string& fallbackPath) {
  if (SecretServiceAvailable()) return std::make_unique<KeychainSecretStore>();
  return std::make_unique<FileSecretStore>(fallbackPath.empty() ? FileSecretStore::DefaultPath()
                                                                : fallbackPath);
}
