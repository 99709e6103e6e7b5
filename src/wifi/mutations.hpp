#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// lire_mutations_wifi: the same answer, but the changes stay queued (and in
// the state file) until the owner's page acknowledges them, so a page that
// ends between reading and applying them gets them again.
Json readMutations(WifiRuntime& runtime);

// acquitter_mutations_wifi: drops the queued changes with these operation ids;
// answers `ok` and the number still queued (`restantes`).
Json acknowledgeMutations(WifiRuntime& runtime, const std::vector<std::string>& opUuids);

// Milliseconds since 1970 as 2026-11-29T08:15:30.123Z.
std::string isoTime(std::int64_t ms);

}  // namespace kuvela::wifi
