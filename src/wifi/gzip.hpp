#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wifi/http.hpp"

namespace kuvela::wifi {

// Whether an "Accept-Encoding" value accepts gzip: listed by name (or as "*")
// without a zero weight.
bool acceptsGzip(std::string_view acceptEncoding);

// The bytes as one gzip member; nothing when compression fails.
std::optional<std::string> gzipBytes(std::string_view bytes);

// Compresses a JSON answer worth it for a device that accepts gzip; any other
// answer, and one that fails to compress, goes as it is.
void compressForDevice(Response& response, std::string_view acceptEncoding);

}  // namespace kuvela::wifi
