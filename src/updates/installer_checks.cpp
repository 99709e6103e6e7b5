/*
 * Holds the checks a downloaded installer must pass before handover. Digest computation and
 * constant-time comparison are delegated to the platform. The expected digest is normalised, the
 * saved file name is built, and a refusal is checked in order: size, then header, then digest.
 */
#include "updates/installer_checks.hpp"

#include <algorithm>
#include <cctype>

#include "files/safe_file_name.hpp"
#include "platform/digest.hpp"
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

std::string sha256Hex(std::string_view bytes) { return platform::sha256Hex(bytes); }

bool sameDigest(std::string_view a, std::string_view b) { return platform::sameBytesInConstantTime(a, b); }

std::optional<std::string> normalisedExpectedDigest(std::string_view text) {
  auto digest = asciiLower(platform::trimAsciiSpace(text));
  if (digest.size() != kDigestHexLength) return std::nullopt;
  return digest;
}

std::string installerFileName(std::string_view proposed) {
  const auto& format = platform::installerFormat();
  auto name = files::safeFileName(proposed, format.defaultFileName);
  // Case is ignored when testing the ending, so a name that already ends in the extension in upper
  // case does not get a second one.
  if (!asciiLower(name).ends_with(format.extension)) name += format.extension;
  return name;
}

std::optional<std::string> installerRefusal(std::string_view bytes, std::string_view expectedDigest) {
  // Size and header are checked before hashing, so a short or malformed file is refused without
  // computing its digest.
  if (bytes.size() < kMinimumInstallerBytes || !platform::hasInstallerHeader(bytes)) {
    return "Installeur invalide supprimé automatiquement. Vos données sont intactes.";
  }
  if (!sameDigest(sha256Hex(bytes), expectedDigest)) {
    return "Contrôle SHA-256 refusé : fichier supprimé automatiquement. Vos données sont intactes.";
  }
  return std::nullopt;
}

}  // namespace kuvela::updates
