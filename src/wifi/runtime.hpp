#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "wifi/assets.hpp"
#include "wifi/state.hpp"

namespace kuvela::wifi {

// The one shared server object of the process: a running flag and the whole
// state behind one mutex. Created stopped, before the window opens.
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

  // Server threads: the accept thread of the last start, and a count of
  // connection threads still serving (bounded, see server.cpp).
  std::thread acceptThread;
  std::mutex connectionsMutex;
  std::condition_variable connectionsChanged;
  int activeConnections = 0;
};

// Outcome of a command: a JSON value, or one French error text.
struct WifiResult {
  bool ok = true;
  Json value;
  std::string error;
};

}  // namespace kuvela::wifi
