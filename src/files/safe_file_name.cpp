/*
 * Replaces each byte outside a short ASCII set with '_', folding each multi-byte UTF-8 sequence
 * into one '_', then trims surrounding spaces and then surrounding dots.
 */
#include "files/safe_file_name.hpp"

namespace kuvela::files {
namespace {

bool isKept(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
         c == '-' || c == '.';
}

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string safeFileName(std::string_view name, std::string_view fallback) {
  std::string cleaned;
  cleaned.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    if (isKept(c)) {
      cleaned += static_cast<char>(c);
      continue;
    }
    cleaned += '_';
    // A lead byte of 0xC0 or more swallows the continuation bytes after it, so the two bytes of
    // "é" give one '_'. A stray continuation byte gives its own '_'.
    if (c >= 0xC0) {
      while (i + 1 < name.size() && isContinuationByte(static_cast<unsigned char>(name[i + 1]))) ++i;
    }
  }
  std::string_view view = cleaned;
  while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  while (!view.empty() && view.front() == '.') view.remove_prefix(1);
  while (!view.empty() && view.back() == '.') view.remove_suffix(1);
  if (view.empty()) return std::string(fallback);
  return std::string(view);
}

}  // namespace kuvela::files
