#pragma once

// Where an update's downloads get the passwords of channels behind HTTP authentication: the
// secret store, which only some threads may use (the desktop's answers through the thread that
// owns the application object). Any thread may ask; an answer may take a while (a locked
// keyring asks its user), and holds back only the channel that asked for it.

#include <string>

class FeedPasswordSource {
 public:
  virtual ~FeedPasswordSource() = default;
  // The password (UTF-8) of `user` (code page) for the channel at `address`. Error text (code
  // page) when the store
  // could not be read, empty otherwise; `found` false when it keeps none.
  virtual std::string Password(const std::string& address, const std::string& user,
                               std::string& password, bool& found) = 0;
};
