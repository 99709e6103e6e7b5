/*
 * Draws count bytes from the system-preferred generator and returns them as 2 × count hex digits,
 * throwing when the generator fails; randomHex(8) gives 16 characters.
 */
#include "platform/random.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "platform/text.hpp"

namespace kuvela::platform {

std::string randomHex(std::size_t count) {
  std::string bytes(count, '\0');
  NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (!BCRYPT_SUCCESS(status)) throw std::runtime_error("random source unavailable");
  return hexEncode(bytes);
}

}  // namespace kuvela::platform
