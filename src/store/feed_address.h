#pragma once

// Feed addresses as people write and paste them, made the http(s) address the program fetches,
// and the credentials an address may carry ("http://user:password@host/feed") taken out of it:
// a password never stays in an address, since addresses are written to config.xml, name data
// files and go into OPML exports. Addresses are code-page text; only ASCII is looked at.

#include <string>

// The http(s) address `text` stands for: blanks (and ideographic spaces) around it dropped;
// "feed://host/x" is "http://host/x"; "feed:http://…" and "feed:https://…" are the address
// after "feed:"; the scheme and the host in lower case ("HTTP://Example.COM/x" is
// "http://example.com/x"); "//host/x" and a bare "host/path" (or "host:8080/path") get "http://"
// in front. Any other scheme (file:, ftp:, javascript: …) is refused. Returns the error text
// (code page), empty on success with the address in `address`.
std::string NormalizeFeedAddress(const std::string& text, std::string& address);

// The refusal of an address whose scheme is neither http nor https.
const std::string& NotHttpAddressText();

// True when `address` starts with "http://" or "https://" (in any letter case).
bool IsHttpAddress(const std::string& address);

// The credentials of an address. The user and the password are percent-decoded; `bare` is
// the address without them (and without the '@'). False, with `bare` the address as it is and
// the others empty, when it holds none.
struct AddressCredentials {
  std::string bare;
  std::string user;
  std::string password;
  bool hasPassword = false;  // "user:@host" gives an empty password that is still one
};
bool SplitAddressCredentials(const std::string& address, AddressCredentials& out);

// The host of an http(s) address in lower case, with its port when it names one; empty when it
// has none.
std::string AddressHost(const std::string& address);

// The key a feed's password is kept under in the secret store (UTF-8): the user and the host,
// so that a feed moved within its host keeps it and a feed on another host never gets it.
std::string FeedPasswordKey(const std::string& address, const std::string& user);
