/*
 * Hashes with OpenSSL's one-shot EVP_Digest and compares byte strings with OpenSSL's
 * CRYPTO_memcmp.
 */
#include "platform/digest.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/text.hpp"

namespace kuvela::platform {

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // For SHA-256 the digest length comes back as 32, so only that part of the EVP_MAX_MD_SIZE
  // buffer gets encoded.
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return hexEncode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

bool sameBytesInConstantTime(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace kuvela::platform
