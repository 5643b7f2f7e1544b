#pragma once

// The tool's way to the secret store (secrets/secret_store.h): the desktop's answers through
// Qt's event loop, which needs an application object, so one is made the first time it is
// needed, for the rest of the run. Every command that keeps or reads a password comes here.

#include <memory>
#include <string>

#include "fetch/feed_passwords.h"
#include "secrets/secret_store.h"

std::unique_ptr<SecretStore> OpenCliSecretStore();

// The passwords of channels behind HTTP authentication, each read from the store when asked.
// Only for a command that asks on its main thread, where the store answers.
std::shared_ptr<FeedPasswordSource> StoredFeedPasswords();

// After a password went to `store`: on a machine without a secret service (the file of the
// state folder), the user is told where it went, once per profile.
void TellSecretFallbackOnce(const SecretStore& store);

// One line of standard input without its line end; false at the end of input.
bool ReadSecretLine(std::string& line);
