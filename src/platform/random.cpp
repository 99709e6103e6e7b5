/*
 * Fills a buffer from getrandom, the kernel's random source, and hex-encodes it. A count of 0
 * gives an empty string.
 */
#include "platform/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "platform/text.hpp"

namespace kuvela::platform {

std::string randomHex(std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    // getrandom may return fewer bytes than asked or be interrupted, so the loop continues until
    // all count bytes are filled.
    ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("random source unavailable");
    }
    filled += static_cast<std::size_t>(got);
  }
  return hexEncode(bytes);
}

}  // namespace kuvela::platform
