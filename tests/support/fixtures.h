#pragma once

#include <string>

#include "support/temp_dir.h"

// The bytes of tests/fixtures/<name>.
inline std::string Fixture(const std::string& name) {
  return ReadFileBytes(std::string(GP_FIXTURES_DIR) + "/" + name);
}
