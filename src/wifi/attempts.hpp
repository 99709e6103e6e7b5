#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace kuvela::wifi {

// Failed sign-in and join attempts of the last 15 minutes, per key (an
// identifier or a client address). A key with `limit` failures in that window
// is refused until the oldest of them leaves it.
class AttemptLimiter {
 public:
  bool blocked(const std::string& key, std::size_t limit, std::int64_t nowMs);
  void recordFailure(const std::string& key, std::int64_t nowMs);
  void forget(const std::string& key);

 private:
  void dropExpired(std::int64_t nowMs);
  std::map<std::string, std::deque<std::int64_t>> failures_;
};

}  // namespace kuvela::wifi
