#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "wifi/http.hpp"
#include "wifi/runtime.hpp"

namespace kuvela::wifi {

inline constexpr std::int64_t kSessionLifetimeMs = 86400000;
inline constexpr std::int64_t kSessionIdleMs = 300000;

// A session token is handed out once, at sign-in; the server keeps and shows
// only its SHA-256, so neither the state file nor a status leaks a usable token.
std::string newSessionToken();
std::string sha256Hex(const std::string& text);

// Equal-length texts take the same time to compare wherever they differ.
bool sameSecret(const std::string& a, const std::string& b);

Json accountForCollaborators(const Json& account);
Json activeSessions(const WifiState& state);

struct AcceptedSession {
  std::size_t index;
  Json account;
};
using SessionCheck = std::variant<AcceptedSession, Response>;
SessionCheck checkSession(WifiState& state, const std::string& token);

Response saltRoute(WifiState& state, const std::string& query);
Response loginRoute(WifiState& state, const Json& body, const std::string& clientAddress);
Response logoutRoute(WifiState& state, const std::string& token);

// tokenHash is the value shown in the status, not the token itself.
void revokeSession(WifiRuntime& runtime, const std::string& tokenHash);

}  // namespace kuvela::wifi
