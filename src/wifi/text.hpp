/*
 * Inline helpers: trimming of ASCII whitespace and ASCII-only lower-casing that leaves other bytes
 * untouched.
 */
#pragma once

#include <string>

namespace kuvela::wifi {

inline std::string trimmed(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r\n\f\v");
  // An empty or all-whitespace text gives an empty result.
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

inline std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace kuvela::wifi
