#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wifi/state.hpp"

namespace kuvela::wifi {

// The revision named by a device's `depuis` ("r{revision}-{start tag}", the
// snapshot's entity tag without quotes), when the server can answer with only
// what changed after it: a tag of this process, a number, not ahead of the
// server and not older than what the change index describes. Anything else
// gets the whole snapshot.
std::optional<std::uint64_t> deltaBase(const WifiState& state, std::string_view depuis);

// Under the state lock: the snapshot answer holding only what changed after
// `since`: changed records by table (`tables`), records gone (`supprimes`),
// changed and withdrawn deletion markers, the profile when it changed, and
// the device's account.
std::string deltaBody(const WifiState& state, std::uint64_t since, const Json& account);

// Under the state lock, once the revision was raised for a device's change.
void noteRecordedChange(WifiState& state, const Json& queued);

// Under the state lock, once the revision was raised for a snapshot: what it
// changed, compared with the tables, markers and profile it replaced. A
// snapshot that changed most records starts the index over, so that devices
// behind it take the whole snapshot.
void noteSnapshotChanges(WifiState& state, const Json& oldTables, const Json& oldTombstones,
                         const Json& oldStructure);

// A snapshot that names only records the owner's page changed since its last
// one (`partiel` true): changed records by table in `tables`, records gone in
// `retires`. Laid over the server's tables, changes noted; answers nothing
// when it may be applied, else the French reason.
bool isPartialSnapshot(const Json& snapshot);
std::optional<std::string> partialRefusal(const WifiState& state, const Json& snapshot);
// The records the partial snapshot names, as they are now, by table.
Json recordsNamedBy(const WifiState& state, const Json& snapshot);
// Lays the partial snapshot over the tables; answers the records it replaced or
// removed, as they were, by table.
Json layOverTables(WifiState& state, const Json& snapshot);
// After the lay-over and the replay of pending changes, the same as
// recordsNamedBy, without reading the tables when no pending change names one
// of those records.
Json recordsLaidOver(const WifiState& state, const Json& snapshot);

}  // namespace kuvela::wifi
