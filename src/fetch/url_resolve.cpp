/*
 * Builds an absolute URL by taking from the base whatever the reference lacks. Split cuts the base
 * into pieces that keep their delimiters, so joining them again needs no extra punctuation.
 * ResolveUrl settles the references without a path of their own first; the others have their path
 * merged with the base's and passed through RemoveDotSegments.
 */
#include "url_resolve.h"

#include <cctype>

namespace {

// The length of the scheme and its ':' at the start of `text`, or 0 when it has none.
size_t SchemeLength(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ':') return i + 1;
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// Drops "." and ".." segments (section 5.2.4).
std::string RemoveDotSegments(const std::string& path) {
  std::string in = path;
  std::string out;
  while (!in.empty()) {
    if (in.compare(0, 3, "../") == 0) {
      in.erase(0, 3);
    } else if (in.compare(0, 2, "./") == 0) {
      in.erase(0, 2);
    } else if (in.compare(0, 3, "/./") == 0) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
      in = in == "/.." ? "/" : in.substr(3);
      // A ".." takes the last segment already written with it; at the root nothing is left to
      // take, so extra ".." segments vanish.
      const size_t slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // Searching from 1 skips the segment's own leading slash, so each pass moves at least one
      // character and the loop ends.
      const size_t next = in.find('/', 1);
      out += in.substr(0, next);
      in.erase(0, next == std::string::npos ? in.size() : next);
    }
  }
  return out;
}

struct Parts {
  std::string scheme;     // with its ':'
  std::string authority;  // with its "//", or empty
  std::string path;
  std::string rest;  // the query and fragment, each with its delimiter
};

Parts Split(const std::string& url, size_t schemeLength) {
  Parts p;
  p.scheme = url.substr(0, schemeLength);
  size_t pos = schemeLength;
  if (url.compare(pos, 2, "//") == 0) {
    const size_t end = url.find_first_of("/?#", pos + 2);
    p.authority = url.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? url.size() : end;
  }
  const size_t end = url.find_first_of("?#", pos);
  p.path = url.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  if (end != std::string::npos) p.rest = url.substr(end);
  return p;
}

}  // namespace

std::string ResolveUrl(const std::string& base, const std::string& reference) {
  if (SchemeLength(reference) > 0) return reference;
  const size_t baseScheme = SchemeLength(base);
  if (baseScheme == 0) return reference;
  const Parts b = Split(base, baseScheme);
  if (reference.compare(0, 2, "//") == 0) return b.scheme + reference;
  // An empty or fragment-only reference keeps the base's query but drops its fragment.
  if (reference.empty() || reference[0] == '#') {
    return b.scheme + b.authority + b.path + b.rest.substr(0, b.rest.find('#')) + reference;
  }
  if (reference[0] == '?') return b.scheme + b.authority + b.path + reference;
  const size_t end = reference.find_first_of("?#");
  const std::string refPath = reference.substr(0, end);
  const std::string refRest = end == std::string::npos ? std::string() : reference.substr(end);
  std::string merged;
  // The cases above took the empty, "?" and "#" references, so refPath has a first character.
  if (refPath[0] == '/') {
    merged = refPath;
  } else if (!b.authority.empty() && b.path.empty()) {
    merged = "/" + refPath;
  } else {
    const size_t slash = b.path.rfind('/');
    merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + refPath;
  }
  return b.scheme + b.authority + RemoveDotSegments(merged) + refRest;
}
