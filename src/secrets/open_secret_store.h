#pragma once

// Chooses the secret store: the desktop's when a secret service is on the session bus (running
// or startable on demand), else the file in the state folder. A service that is there but
// locked or refusing is still the one used: its failure is reported, never worked around.

#include <memory>
#include <string>

#include "secrets/secret_store.h"

// True when the session bus has a secret service (org.freedesktop.secrets, or KWallet).
bool SecretServiceAvailable();

// `fallbackPath`: the file to use without a service (FileSecretStore::DefaultPath() when empty).
std::unique_ptr<SecretStore> OpenSecretStore(const std::string& fallbackPath = std::string());
