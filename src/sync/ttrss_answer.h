#pragma once

// Reading Tiny Tiny RSS's API answers: {"seq": N, "status": 0 | 1, "content": ...}, status 1
// carrying {"error": "NAME"}. Every reader checks the shape it needs and gives an error text
// (code page) for anything else: not JSON (an HTML page), JSON cut short, an id that is not a
// number, a field that is missing. Ids may come as numbers or as texts of digits, as PHP and
// its database drivers send them. Pure: no I/O.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sync/sync_service.h"

// The content of an answer; `apiError` gets the error's name when the status is 1 (the return
// is then empty: the caller decides what that error means).
std::string ReadEnvelope(const std::string& answer, nlohmann::json& content, std::string& apiError);

// The message for an API error name (LOGIN_ERROR, API_DISABLED, ...).
std::string ApiErrorText(const std::string& apiError);

std::string ReadSessionId(const nlohmann::json& content, std::string& sessionId);
std::string ReadServerVersion(const nlohmann::json& content, std::string& version);
std::string ReadApiLevel(const nlohmann::json& content, int& level);
// getFeeds: the real feeds (ids above 0).
std::string ReadFeeds(const nlohmann::json& content, std::vector<RemoteFeed>& feeds);
// getCategories: the real categories (ids above 0).
std::string ReadCategories(const nlohmann::json& content, std::vector<RemoteCategory>& categories);
// getHeadlines with content (taken out of `content`).
std::string ReadArticles(nlohmann::json& content, std::vector<RemoteArticle>& articles);
// getHeadlines, ids and feeds only.
std::string ReadArticleRefs(const nlohmann::json& content, std::vector<RemoteArticleRef>& refs);
// subscribeToFeed's status: the feed's id, or in `refusal` the reason the server gave for not
// subscribing (the return is then empty: the answer itself was sound).
std::string ReadSubscribed(const nlohmann::json& content, int& feedId, std::string& refusal);
