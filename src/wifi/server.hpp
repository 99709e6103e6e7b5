#pragma once

#include <cstdint>
#include <string>

#include "wifi/runtime.hpp"

namespace kuvela::wifi {

// Lifecycle commands. A start with a running server only applies the snapshot.
WifiResult startServer(WifiRuntime& runtime, std::int64_t port, const std::string& snapshotJson);
void stopServer(WifiRuntime& runtime);
Json serverStatus(WifiRuntime& runtime);

// The address colleagues can reach: the first usable local address towards
// a few usual gateways, else "127.0.0.1".
std::string announcedAddress();

}  // namespace kuvela::wifi
