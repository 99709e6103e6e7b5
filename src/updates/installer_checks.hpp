#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kuvela::updates {

inline constexpr std::size_t kMinimumInstallerBytes = 1024;

// SHA-256 (FIPS 180-4) as 64 lower-case hexadecimal characters.
std::string sha256Hex(std::string_view bytes);

// Compares two digests over their full length, without stopping at the first
// difference.
bool sameDigest(std::string_view a, std::string_view b);

// `sha256Attendu` trimmed and ASCII-lower-cased; nothing when it is not 64
// characters long (a non-hexadecimal digest simply never matches).
std::optional<std::string> normalisedExpectedDigest(std::string_view text);

// The name the installer is saved under: cleaned, and ending with this
// build's installer extension.
std::string installerFileName(std::string_view proposed);

// The French refusal of a downloaded file, or nothing when it may be handed
// over.
std::optional<std::string> installerRefusal(std::string_view bytes, std::string_view expectedDigest);

}  // namespace kuvela::updates
