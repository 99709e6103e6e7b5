#pragma once

#include <string>

#include "wifi/http.hpp"
#include "wifi/runtime.hpp"

namespace kuvela::wifi {

// Under the state lock: takes what the owner's page sent and replays the
// changes it has not pulled yet, so collaborators keep seeing them. Answers
// the tables it replaced, for the caller to free once the lock is released.
Json applySnapshot(WifiState& state, Json snapshot);

// maj_snapshot_wifi.
WifiResult updateSnapshot(WifiRuntime& runtime, const std::string& snapshotJson);

// GET /api/wifi/snapshot. The answer carries the revision as its entity tag;
// a device that presents the current one in ifNoneMatch gets 304 without a body.
Response snapshotRoute(WifiState& state, const std::string& token, const std::string& ifNoneMatch = {});

// "r{revision}", quoted.
std::string snapshotEntityTag(std::uint64_t revision);

// Freeing ten thousand records takes tens of milliseconds: a command need
// not wait for it.
void releaseInBackground(Json value);

}  // namespace kuvela::wifi
