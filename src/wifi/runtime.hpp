#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "wifi/assets.hpp"
#include "wifi/byte_budget.hpp"
#include "wifi/connection_pool.hpp"
#include "wifi/limits.hpp"
#include "wifi/state.hpp"

namespace kuvela::wifi {

// The one shared server object of the process: a running flag and the whole
// state behind one mutex. Created stopped, before the window opens. When it
// goes, at the end of the process, connections still open are ended at once:
// a device in the middle of a request cannot keep the process alive.
class WifiRuntime {
 public:
  explicit WifiRuntime(AssetLookup assets = {});
  ~WifiRuntime();
  WifiRuntime(const WifiRuntime&) = delete;
  WifiRuntime& operator=(const WifiRuntime&) = delete;

  std::atomic<bool> running{false};
  std::mutex mutex;
  WifiState state;
  const AssetLookup assets;

  // The accept thread of the last start, and the threads serving connections.
  std::thread acceptThread;
  ConnectionPool connections;

  // Request bodies held, and parses under way, across all connections.
  ByteBudget bodyBytes{limits::kBodyBytesAtOnce};
  ByteBudget parseBytes{limits::kParseBytesAtOnce};
};

// Outcome of a command: a JSON value, or one French error text.
struct WifiResult {
  bool ok = true;
  Json value;
  std::string error;
};

}  // namespace kuvela::wifi
