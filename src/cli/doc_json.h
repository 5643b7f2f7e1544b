#pragma once

#include <nlohmann/json.hpp>

#include "store/rss_doc.h"

// The document as JSON, every text converted from the code page to UTF-8.
nlohmann::ordered_json DocToJson(const CRssDoc& doc);

// JSON text as the tool prints it.
std::string JsonText(const nlohmann::ordered_json& value);
