#pragma once

#include <string>

#include "wifi/http.hpp"
#include "wifi/state.hpp"

namespace kuvela::wifi {

// The routes a collaborator's device uses to open and close its session,
// each under the state lock.
Response saltRoute(WifiState& state, const std::string& query);
Response loginRoute(WifiState& state, const Json& body, const std::string& clientAddress);
Response logoutRoute(WifiState& state, const std::string& token);

}  // namespace kuvela::wifi
