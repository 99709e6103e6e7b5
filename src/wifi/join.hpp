#pragma once

#include <string>

#include "wifi/http.hpp"
#include "wifi/state.hpp"

namespace kuvela::wifi {

// A collaborator's device presents its invitation code (under the state lock).
Response joinRoute(WifiState& state, const Json& body, const std::string& clientAddress);

}  // namespace kuvela::wifi
