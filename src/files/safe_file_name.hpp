#pragma once

#include <string>
#include <string_view>

namespace kuvela::files {

// A name that stays inside its folder: every character other than an ASCII
// letter or digit, a space, '_', '-' or '.' becomes one '_', surrounding
// spaces and then surrounding dots are removed, and an empty result gives
// `fallback`. The input is UTF-8; one character, however many bytes, gives
// one '_'.
std::string safeFileName(std::string_view name, std::string_view fallback);

}  // namespace kuvela::files
