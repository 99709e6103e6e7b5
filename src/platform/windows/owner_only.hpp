#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace kuvela::platform::windows {

// Security attributes that give the current user, and nobody else, full
// access, with no access inherited from the parent folder: what mode 0700 or
// 0600 means elsewhere.
class OwnerOnlySecurity {
 public:
  OwnerOnlySecurity();
  ~OwnerOnlySecurity();
  OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
  OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

  // Nothing when the descriptor could not be built (see error()).
  SECURITY_ATTRIBUTES* attributes();
  const std::string& error() const { return error_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
  std::string error_;
};

}  // namespace kuvela::platform::windows
