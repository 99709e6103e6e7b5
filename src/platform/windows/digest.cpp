/*
 * Computes SHA-256 through the Windows CNG API and compares byte strings with a loop that does not
 * stop early. Algorithm and Hash are RAII wrappers: one provider is shared by all calls, a new
 * hash object is made for each digest, and the result is handed to hexEncode.
 */
#include "platform/digest.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <stdexcept>

#include "platform/text.hpp"

namespace kuvela::platform {
namespace {

constexpr std::size_t kDigestBytes = 32;

class Algorithm {
 public:
  Algorithm() {
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&handle_, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
      throw std::runtime_error("SHA-256 unavailable");
    }
  }
  ~Algorithm() { BCryptCloseAlgorithmProvider(handle_, 0); }
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class Hash {
 public:
  explicit Hash(const Algorithm& algorithm) {
    if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm.get(), &handle_, nullptr, 0, nullptr, 0, 0))) {
      throw std::runtime_error("SHA-256 unavailable");
    }
  }
  ~Hash() { BCryptDestroyHash(handle_); }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  // Opened on the first call. If the constructor throws, the next call tries again.
  static const Algorithm algorithm;
  Hash hash(algorithm);
  // BCryptHashData takes a ULONG length: large inputs go in slices.
  constexpr std::size_t kSlice = 1u << 30;
  while (!bytes.empty()) {
    auto slice = bytes.substr(0, kSlice);
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(slice.data()));
    if (!BCRYPT_SUCCESS(BCryptHashData(hash.get(), data, static_cast<ULONG>(slice.size()), 0))) {
      throw std::runtime_error("SHA-256 failed");
    }
    bytes.remove_prefix(slice.size());
  }
  std::array<unsigned char, kDigestBytes> digest{};
  if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0))) {
    throw std::runtime_error("SHA-256 failed");
  }
  // 32 digest bytes become 64 hexadecimal characters.
  return hexEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// A length mismatch returns at once. For equal lengths every byte is visited, and the volatile
// accumulator keeps the OR of all XORs from being cut short.
bool sameBytesInConstantTime(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace kuvela::platform
