/*
 * Wraps the platform's random and digest helpers, and compares secrets without stopping at the
 * first differing byte.
 */
#include "wifi/credentials.hpp"

#include "platform/digest.hpp"
#include "platform/random.hpp"

namespace kuvela::wifi {

std::string newSessionToken() { return platform::randomHex(32); }

std::string sha256Hex(const std::string& text) { return platform::sha256Hex(text); }

bool sameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Every byte pair is visited, and any difference sets a bit that stays set.
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace kuvela::wifi
