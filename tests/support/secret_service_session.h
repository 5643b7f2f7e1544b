#pragma once

// A private D-Bus session bus for one test program, optionally with gnome-keyring's secret
// service on it, so tests of the desktop's secret store never touch the user's. The bus's
// address goes into DBUS_SESSION_BUS_ADDRESS for the life of the object (and the programs the
// test starts); the keyring keeps its files in a folder of its own. Everything started here is
// stopped by its process id at the end.

#include <string>

#include <sys/types.h>

class SecretServiceSession {
 public:
  enum Keyring {
    kNone,      // a session bus and nothing on it (gnome-keyring may still be started on demand)
    kUnlocked,  // gnome-keyring with a login keyring, unlocked with a test password
    kNoLogin,   // gnome-keyring without a login keyring; unlocking one needs a prompt, and no
                // prompt can be shown: a service that is there and refuses
  };
  explicit SecretServiceSession(Keyring keyring);
  ~SecretServiceSession();
  SecretServiceSession(const SecretServiceSession&) = delete;
  SecretServiceSession& operator=(const SecretServiceSession&) = delete;

  // False when dbus-daemon or gnome-keyring-daemon could not be had (not installed).
  bool Ok() const { return ok_; }
  // The keyring's own folder (its files are encrypted).
  const std::string& KeyringHome() const { return home_; }

 private:
  bool ok_ = false;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
  std::string home_;
  std::string oldAddress_;
  bool hadAddress_ = false;
  std::string oldHome_;
};
