#include "wifi/credentials.hpp"

#include <openssl/evp.h>

#include "platform/random.hpp"
#include "platform/text.hpp"

namespace kuvela::wifi {

std::string newSessionToken() { return platform::randomHex(32); }

std::string sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  return platform::hexEncode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

bool sameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace kuvela::wifi
