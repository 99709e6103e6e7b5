#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kuvela::files {

// Decodes standard Base64 leniently: ASCII white space is skipped, the first
// '=' ends the content, the '=' fill is optional and leftover bits of an
// incomplete last group are dropped. Any other character outside the
// alphabet gives nothing.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace kuvela::files
