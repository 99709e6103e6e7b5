#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.hpp"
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

  // Server threads: the accept thread of the last start, and the connection
  // threads. Accepted sockets wait in `waiting` for a free connection thread;
  // there are at most a fixed number of those, started when needed and kept
  // for the next connections until the runtime goes (see server.cpp).
  std::thread acceptThread;
  std::mutex connectionsMutex;
  std::condition_variable connectionsChanged;
  std::condition_variable connectionWaiting;
  std::deque<platform::Socket> waiting;
  int activeConnections = 0;
  std::vector<std::thread> connectionThreads;
  int idleThreads = 0;
  bool closing = false;
};

// Outcome of a command: a JSON value, or one French error text.
struct WifiResult {
  bool ok = true;
  Json value;
  std::string error;
};

}  // namespace kuvela::wifi
