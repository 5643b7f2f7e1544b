#pragma once

// The named character entities of HTML 4.01, which feeds use as if XML knew them.

#include <string_view>

// The code point of the entity `name` (without '&' and ';'), or -1 for a name HTML 4 lacks.
int HtmlEntityCodePoint(std::string_view name);
