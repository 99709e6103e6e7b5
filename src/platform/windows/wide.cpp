/*
 * Converts text between UTF-8 and UTF-16 for Win32 calls and turns Win32 error codes into trimmed
 * UTF-8 messages. Both conversions first measure with a null buffer, then fill a string of exactly
 * that size.
 */
#include "platform/windows/wide.hpp"

#include "platform/text.hpp"

namespace kuvela::platform::windows {

std::wstring wideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  // Invalid sequences are replaced before measuring, so the size query and the fill read identical
  // input.
  std::string valid = toValidUtf8(text);
  int length = MultiByteToWideChar(CP_UTF8, 0, valid.data(), static_cast<int>(valid.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, valid.data(), static_cast<int>(valid.size()), wide.data(), length);
  return wide;
}

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

std::string errorText(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // Without system text the numeric code is reported, e.g. code 5 gives "erreur système 5".
  if (length == 0 || buffer == nullptr) return "erreur système " + std::to_string(code);
  std::string text = utf8FromWide(std::wstring_view(buffer, length));
  LocalFree(buffer);
  // Trimming drops the line break that system messages end with.
  return std::string(trimAsciiSpace(text));
}

std::string lastErrorText() { return errorText(GetLastError()); }

}  // namespace kuvela::platform::windows
