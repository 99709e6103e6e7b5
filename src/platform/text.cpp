/*
 * Checks and repairs UTF-8 byte strings and does small locale-independent ASCII text work:
 * trimming, lower-casing and hex encoding. utf8SequenceLength is the single decoder; toValidUtf8
 * walks the input with it, copies each well-formed sequence whole and puts one replacement mark in
 * place of each byte that starts no valid sequence.
 */
#include "platform/text.hpp"

namespace kuvela::platform {
namespace {

// Appended once for every byte that starts no valid sequence.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

// The caller must pass at < bytes.size(). Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF answer -1. low
// and high narrow only the first continuation byte, which rejects overlong forms (E0, F0),
// surrogates (ED) and values past U+10FFFF (F4). For example, E0 80 fails at k=1 because 0x80 <
// 0xA0, giving -1; E2 82 at the end of the input stops at k=2 and gives -2.
int utf8SequenceLength(std::string_view bytes, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    if (at + k >= bytes.size()) return -k;
    unsigned char next = byte(at + k);
    unsigned char min = k == 1 ? low : 0x80;
    unsigned char max = k == 1 ? high : 0xBF;
    if (next < min || next > max) return -k;
  }
  return length;
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Each byte of an ill-formed sequence is replaced on its own: system texts and
// paths show one mark per unreadable byte.
std::string toValidUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    int length = utf8SequenceLength(bytes, at);
    // Only one byte is skipped even when the answer is -2 or -3, so the following bytes are
    // checked again as possible lead bytes.
    if (length <= 0) {
      text += kReplacement;
      ++at;
    } else {
      text.append(bytes.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    }
  }
  return text;
}

std::string_view trimAsciiSpace(std::string_view text) {
  while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// The high nibble comes first, so byte 0xAF gives "af" and the output is always twice as long as
// the input.
std::string hexEncode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

}  // namespace kuvela::platform
