#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

namespace kuvela::wifi {

// A number of bytes shared by the connections: each takes its part before it
// holds that much memory and gives it back when done. A request that cannot
// get its part in time is told to come back later.
class ByteBudget {
 public:
  explicit ByteBudget(std::size_t capacity) : capacity_(capacity) {}
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  // A part of the budget, given back when the object goes.
  class Share {
   public:
    Share(Share&& other) noexcept : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}
    Share& operator=(Share&& other) noexcept;
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share();

   private:
    friend class ByteBudget;
    Share(ByteBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    ByteBudget* budget_;
    std::size_t bytes_;
  };

  bool fits(std::size_t bytes) const { return bytes <= capacity_; }

  // Waits until `bytes` are free, at most `wait`; nothing when they never
  // could be (more than the whole budget) or did not come free in time.
  std::optional<Share> take(std::size_t bytes, std::chrono::milliseconds wait);

  std::size_t inUse();

 private:
  void giveBack(std::size_t bytes);

  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t used_ = 0;
};

}  // namespace kuvela::wifi
