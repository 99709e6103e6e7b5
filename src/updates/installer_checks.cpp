#include "updates/installer_checks.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

#include "files/safe_file_name.hpp"
#include "platform/installer.hpp"
#include "platform/text.hpp"

namespace kuvela::updates {
namespace {

constexpr std::size_t kDigestHexLength = 64;

std::string asciiLower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0f]);
  }
  return hex;
}

bool sameDigest(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string> normalisedExpectedDigest(std::string_view text) {
  auto digest = asciiLower(platform::trimAsciiSpace(text));
  if (digest.size() != kDigestHexLength) return std::nullopt;
  return digest;
}

std::string installerFileName(std::string_view proposed) {
  const auto& format = platform::installerFormat();
  auto name = files::safeFileName(proposed, format.defaultFileName);
  if (!asciiLower(name).ends_with(format.extension)) name += format.extension;
  return name;
}

std::optional<std::string> installerRefusal(std::string_view bytes, std::string_view expectedDigest) {
  if (bytes.size() < kMinimumInstallerBytes || !platform::hasInstallerHeader(bytes)) {
    return "Installeur invalide supprimé automatiquement. Vos données sont intactes.";
  }
  if (!sameDigest(sha256Hex(bytes), expectedDigest)) {
    return "Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.";
  }
  return std::nullopt;
}

}  // namespace kuvela::updates
