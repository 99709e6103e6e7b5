#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "wifi/http.hpp"
#include "wifi/runtime.hpp"

namespace kuvela::wifi {

// The account without its salt and hashes.
Json accountForCollaborators(const Json& account);

// Sessions neither ended, expired nor idle for more than five minutes.
Json activeSessions(const WifiState& state);

struct AcceptedSession {
  std::size_t index;
  Json account;
};
using SessionCheck = std::variant<AcceptedSession, Response>;

// Run first by the data routes, under the state lock: the session of the
// token and a copy of its account's current values, or the 401 refusal.
SessionCheck checkSession(WifiState& state, const std::string& token);

// Before a sign-in of the account: ended sessions leave the list, and when
// the account already holds its most open sessions, its oldest ends.
void makeRoomForSession(WifiState& state, const std::string& accountId);

// Ends every session whose stored hash equals tokenHash.
void revokeMatching(WifiState& state, const std::string& tokenHash);

// revoquer_session_wifi: tokenHash is the value shown in the status, not the token itself.
void revokeSession(WifiRuntime& runtime, const std::string& tokenHash);

}  // namespace kuvela::wifi
