#pragma once

#include <cstdint>
#include <string>

#include "wifi/http.hpp"
#include "wifi/runtime.hpp"

namespace kuvela::wifi {

// POST /api/wifi/mutate, under the state lock: checks the session, the role
// and the change, applies it to the server's tables and queues it for the
// owner's page.
Response mutateRoute(WifiState& state, const std::string& token, const Json& body);

// tirer_mutations_wifi: the queued changes (the queue is empty afterwards),
// the accounts and invitations changed since the last pull, the active
// sessions and the revision.
Json pullMutations(WifiRuntime& runtime);

// Milliseconds since 1970 as 2026-11-29T08:15:30.123Z.
std::string isoTime(std::int64_t ms);

}  // namespace kuvela::wifi
