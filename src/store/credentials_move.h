#pragma once

// Addresses that carry credentials ("http://user:password@host/feed", as an earlier version,
// another program or an OPML file wrote them) made bare, the first time they are read: the user
// goes into the record (ChannelEntry::strUser), the password into the secret store (through the
// caller's `keep`), and the channel's data file to the bare address's name. So a password is
// never again written into config.xml, a data file's name or an OPML export.

#include <functional>
#include <string>
#include <vector>

#include "store/channel_entry.h"

// Keeps the `password` of `user` for the feed at `address` (the bare address) in the secret
// store, under feed_address.h's FeedPasswordKey; error text (code page).
using KeepPassword = std::function<std::string(const std::string& address, const std::string& user,
                                               const std::string& password)>;

struct CredentialsMoved {
  int moved = 0;                      // records made bare
  std::vector<std::string> failures;  // what the user is told (code page), one per record
};

// True when a live record's address carries a user or a password.
bool HasAddressCredentials(const ChannelEntries& entries);

// Moves them out of every live record. A password that `keep` cannot keep (a locked keyring)
// is never written elsewhere: with `dropWhenNotKept` the address is made bare all the same and
// the password forgotten (for addresses coming in: the user gives it again); without, the
// record stays as it is (an address already in config.xml: tried again next time).
CredentialsMoved MoveCredentialsOut(ChannelEntries& entries, const KeepPassword& keep,
                                    bool dropWhenNotKept);
