#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.hpp"

namespace kuvela::wifi {

// The threads that serve accepted connections. At most a fixed number of
// connections are served at once, and each client address gets at most its
// share of them. Threads start when needed and are kept for the next
// connections until the pool closes.
class ConnectionPool {
 public:
  using Serve = std::function<void(platform::Socket& connection, const std::string& address)>;

  explicit ConnectionPool(Serve serve);
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // Accept thread: waits until a connection may be taken, or running is false.
  bool waitForRoom(const std::atomic<bool>& running);

  // Hands the connection to a thread, unless its address already holds its
  // share; then the connection is closed at once and the answer is false.
  bool admit(platform::Socket connection, std::string address);

  // Drops the waiting connections, ends those being served (their reads and
  // writes return at once), and joins every thread.
  void close();

 private:
  struct Waiting {
    platform::Socket connection;
    std::string address;
  };

  void work();
  void serveOne(Waiting next, std::unique_lock<std::mutex>& lock);
  void release(const std::string& address);

  const Serve serve_;
  std::mutex mutex_;
  std::condition_variable roomFreed_;
  std::condition_variable connectionWaiting_;
  std::deque<Waiting> waiting_;
  std::set<platform::Socket*> serving_;
  std::map<std::string, std::size_t> perAddress_;
  std::size_t inUse_ = 0;
  std::size_t idleThreads_ = 0;
  std::vector<std::thread> threads_;
  bool closing_ = false;
};

}  // namespace kuvela::wifi
