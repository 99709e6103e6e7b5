#pragma once

#include <cstddef>
#include <string>

namespace kuvela::platform {

// count bytes from the system's cryptographic random source, written as
// 2 * count lower-case hexadecimal characters.
std::string randomHex(std::size_t count);

}  // namespace kuvela::platform
