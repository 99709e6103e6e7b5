#pragma once

#include <string>

#include "wifi/http.hpp"
#include "wifi/runtime.hpp"

namespace kuvela::wifi {

inline constexpr std::size_t kMaxAppliedOpUuids = 1000;

// Under the state lock: takes what the owner's page sent and replays the
// changes it has not pulled yet, so collaborators keep seeing them. Answers
// the tables it replaced, for the caller to free once the lock is released.
Json applySnapshot(WifiState& state, Json snapshot);

Response snapshotRoute(WifiState& state, const std::string& token);
Response mutateRoute(WifiState& state, const std::string& token, const Json& body);

// Freeing ten thousand records takes tens of milliseconds: a command need
// not wait for it.
void releaseInBackground(Json value);

// Commands of the owner's page.
WifiResult updateSnapshot(WifiRuntime& runtime, const std::string& snapshotJson);
Json pullMutations(WifiRuntime& runtime);

// Milliseconds since 1970 as 2026-11-29T08:15:30.123Z.
std::string isoTime(std::int64_t ms);

}  // namespace kuvela::wifi
