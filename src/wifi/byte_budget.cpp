/*
 * Implements the byte budget. take waits on the condition variable until enough bytes are free,
 * adds them to the used count and returns a Share; destroying or move-assigning that Share gives
 * the bytes back and wakes every waiter.
 */
#include "wifi/byte_budget.hpp"

namespace kuvela::wifi {

ByteBudget::Share::~Share() {
  if (budget_ != nullptr) budget_->giveBack(bytes_);
}

ByteBudget::Share& ByteBudget::Share::operator=(Share&& other) noexcept {
  if (this != &other) {
    if (budget_ != nullptr) budget_->giveBack(bytes_);
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = other.bytes_;
  }
  return *this;
}

std::optional<ByteBudget::Share> ByteBudget::take(std::size_t bytes, std::chrono::milliseconds wait) {
  // A request larger than the whole capacity is refused at once rather than waiting out the
  // timeout.
  if (!fits(bytes)) return std::nullopt;
  std::unique_lock lock(mutex_);
  if (!freed_.wait_for(lock, wait, [&] { return capacity_ - used_ >= bytes; })) return std::nullopt;
  used_ += bytes;
  return Share(this, bytes);
}

std::size_t ByteBudget::inUse() {
  std::lock_guard lock(mutex_);
  return used_;
}

void ByteBudget::giveBack(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    used_ -= bytes;
  }
  freed_.notify_all();
}

}  // namespace kuvela::wifi
