#include "wifi/connection_pool.hpp"

#include <chrono>
#include <system_error>

#include "wifi/limits.hpp"

namespace kuvela::wifi {

ConnectionPool::ConnectionPool(Serve serve) : serve_(std::move(serve)) {}

ConnectionPool::~ConnectionPool() { close(); }

bool ConnectionPool::waitForRoom(const std::atomic<bool>& running) {
  std::unique_lock lock(mutex_);
  while (inUse_ >= limits::kMaxConnections) {
    roomFreed_.wait_for(lock, std::chrono::milliseconds(limits::kAcceptPollMs));
    if (!running || closing_) return false;
  }
  return true;
}

// Runs on the accept thread, the only one that starts threads. The woken
// thread is notified after the lock is released, so it does not block on it.
bool ConnectionPool::admit(platform::Socket connection, std::string address) {
  bool startThread = false;
  {
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    std::size_t& ofAddress = perAddress_[address];
    if (ofAddress >= limits::kMaxConnectionsPerAddress) return false;
    ++ofAddress;
    ++inUse_;
    waiting_.push_back({std::move(connection), std::move(address)});
    startThread = waiting_.size() > idleThreads_ && threads_.size() < limits::kMaxConnections;
  }
  if (!startThread) {
    connectionWaiting_.notify_one();
    return true;
  }
  try {
    threads_.emplace_back(&ConnectionPool::work, this);
  } catch (const std::system_error&) {
    // Waiting connections go to the threads already running; with none, they are dropped.
    std::lock_guard lock(mutex_);
    if (threads_.empty()) {
      for (auto& dropped : waiting_) release(dropped.address);
      waiting_.clear();
    }
  }
  return true;
}

void ConnectionPool::close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    for (auto& dropped : waiting_) release(dropped.address);
    waiting_.clear();
    for (platform::Socket* connection : serving_) connection->shutdownBoth();
  }
  connectionWaiting_.notify_all();
  roomFreed_.notify_all();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
}

void ConnectionPool::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idleThreads_;
    connectionWaiting_.wait(lock, [&] { return !waiting_.empty() || closing_; });
    --idleThreads_;
    if (closing_) return;
    Waiting next = std::move(waiting_.front());
    waiting_.pop_front();
    serveOne(std::move(next), lock);
  }
}

// The connection is listed while it is served, so that close() can end it;
// it leaves the list before it is closed, so close() never touches a
// descriptor the system may have reused.
void ConnectionPool::serveOne(Waiting next, std::unique_lock<std::mutex>& lock) {
  serving_.insert(&next.connection);
  lock.unlock();
  try {
    serve_(next.connection, next.address);
  } catch (...) {
    // A failed answer (memory, a thread resource) only loses this connection.
  }
  lock.lock();
  serving_.erase(&next.connection);
  release(next.address);
}

void ConnectionPool::release(const std::string& address) {
  --inUse_;
  auto found = perAddress_.find(address);
  if (found != perAddress_.end() && --found->second == 0) perAddress_.erase(found);
  roomFreed_.notify_all();
}

}  // namespace kuvela::wifi
