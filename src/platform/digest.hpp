#pragma once

#include <string>
#include <string_view>

namespace kuvela::platform {

// SHA-256 of the bytes, as 64 lower-case hexadecimal characters, from the
// system's audited implementation.
std::string sha256Hex(std::string_view bytes);

// Compares in time that depends only on the lengths, for secrets and digests.
bool sameBytesInConstantTime(std::string_view a, std::string_view b);

}  // namespace kuvela::platform
