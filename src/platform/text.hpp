#pragma once

#include <string>
#include <string_view>

namespace kuvela::platform {

// The bytes decoded as UTF-8, each invalid sequence replaced by U+FFFD, so the
// result is always valid UTF-8 (system texts and paths need not be).
std::string toValidUtf8(std::string_view bytes);

// Length of the well-formed UTF-8 sequence starting at bytes[at]; when there is
// none, the number of bytes that form the longest valid beginning of one (at
// least 1), negated.
int utf8SequenceLength(std::string_view bytes, std::size_t at);

bool isAsciiSpace(char c);

// Text without ASCII white space at either end.
std::string_view trimAsciiSpace(std::string_view text);

// Only A-Z change: identifiers, header names and extensions are compared
// this way whatever the process's locale.
std::string lowerAscii(std::string_view text);

// Each byte as two lower-case hexadecimal digits.
std::string hexEncode(std::string_view bytes);

}  // namespace kuvela::platform
