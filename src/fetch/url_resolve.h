#pragma once

// Relative references of a feed (Atom's links and xml:base) made absolute, after RFC 3986
// section 5.2. Works on any 8-bit text: only ASCII delimiters are looked at.

#include <string>

// `reference` resolved against `base`. A reference with a scheme, or a base without one (an
// empty or relative base), gives the reference as it is.
std::string ResolveUrl(const std::string& base, const std::string& reference);
