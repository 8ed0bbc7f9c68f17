// Helpers shared by the sign-in, token and account endpoints.
#pragma once

#include <optional>
#include <string>

#include "service.h"
#include "store.h"

namespace launcher::service {

// The token reply of /v1/oauth/token and /v1/auth/refresh.
void replyTokens(httplib::Response& res, const TokenSet& tokens);

// Rotates a refresh token and answers with the new tokens, or 400 "invalid_grant".
void refreshGrant(Service& service, const std::string& refreshToken, httplib::Response& res);

// The account of the request's bearer token. Without one, answers 401 and gives nothing.
std::optional<Account> requireAccount(Service& service, const httplib::Request& req,
                                      httplib::Response& res);

// Makes the account for --auto-approve when it does not exist yet.
std::optional<Account> autoApproveAccount(Service& service);

}  // namespace launcher::service
