#pragma once

// A channel's HTTP validators (the ETag and Last-Modified of the answer its data file was last
// saved from), kept beside its data file in "<data file name>.http", a file of five lines:
//
//   Gleanpost HTTP validators 1
//   the channel's exact address (code page)
//   the encoding choice the feed was read in (empty: automatic)
//   the ETag, as the server sent it (may be empty)
//   the Last-Modified, as the server sent it (may be empty)
//
// A file counts only for the address and the encoding choice it names (data files named by the
// earlier rule were shared by addresses). Data-file names hold no '.', so no data file is ever
// named so.

#include <string>

struct HttpValidators {
  std::string etag;
  std::string lastModified;
  bool empty() const { return etag.empty() && lastModified.empty(); }
};

inline constexpr char kHttpValidatorsSuffix[] = ".http";

// The validators file of a channel.
std::string HttpValidatorsPath(const std::string& url);

// The stored validators of `url` read in `encoding`; false (and `out` empty) when there is no
// file, it names another address or choice, or it cannot be read.
bool ReadHttpValidators(const std::string& url, const std::string& encoding, HttpValidators& out);

// Replaces the file whole, or leaves it as it is when it holds these very lines; empty
// validators (or values that would break a line) remove it. The caller holds the data-file
// lock when the write belongs to a save. False when it could not be written (the old file is
// then removed).
bool WriteHttpValidators(const std::string& url, const std::string& encoding,
                         const HttpValidators& validators);

void RemoveHttpValidators(const std::string& url);
