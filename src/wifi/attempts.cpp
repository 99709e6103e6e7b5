/*
 * Counts failures per key within a sliding window. Each key maps to a deque of failure times,
 * oldest first, and blocked and recordFailure both drop expired times before they read or add any.
 */
#include "wifi/attempts.hpp"

#include "wifi/limits.hpp"

namespace kuvela::wifi {

bool AttemptLimiter::blocked(const std::string& key, std::size_t limit, std::int64_t nowMs) {
  dropExpired(nowMs);
  auto found = failures_.find(key);
  return found != failures_.end() && found->second.size() >= limit;
}

void AttemptLimiter::recordFailure(const std::string& key, std::int64_t nowMs) {
  dropExpired(nowMs);
  failures_[key].push_back(nowMs);
}

void AttemptLimiter::forget(const std::string& key) { failures_.erase(key); }

void AttemptLimiter::dropExpired(std::int64_t nowMs) {
  for (auto entry = failures_.begin(); entry != failures_.end();) {
    auto& times = entry->second;
    while (!times.empty() && nowMs - times.front() >= limits::kAttemptWindowMs) times.pop_front();
    // A key whose times have all expired is erased, so idle keys do not pile up in the map.
    entry = times.empty() ? failures_.erase(entry) : std::next(entry);
  }
}

}  // namespace kuvela::wifi
