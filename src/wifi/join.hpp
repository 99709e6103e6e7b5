#pragma once

#include <string>

#include "wifi/http.hpp"
#include "wifi/state.hpp"

namespace kuvela::wifi {

// A collaborator's device presents its invitation code (under the state lock).
Response joinRoute(WifiState& state, const Json& body, const std::string& clientAddress);

// Whether the invitation was made for the account: the same id, or the same
// identifier without regard to case.
bool invitationIsFor(const Json& invitation, const Json& account);

}  // namespace kuvela::wifi
