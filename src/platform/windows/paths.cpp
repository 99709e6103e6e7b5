/*
 * Gives the Windows answers for environment variables, known folders and conversions between paths
 * and UTF-8. Paths keep their native wide form, and UTF-8 text passes through the wide conversions
 * in both directions.
 */
#include "platform/paths.hpp"

#include <shlobj.h>
#include <windows.h>

#include "platform/windows/wide.hpp"

namespace kuvela::platform {
namespace {

using windows::utf8FromWide;
using windows::wideFromUtf8;

std::optional<std::wstring> wideEnvironmentValue(const wchar_t* name) {
  // The sizing call counts the terminator. 0 means the variable is unset and 1 means it is empty;
  // both answer nullopt.
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  // A length that reaches size means the value grew between the two calls.
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return value;
}

}  // namespace

std::optional<std::string> environmentValue(const char* name) {
  auto value = wideEnvironmentValue(wideFromUtf8(name).c_str());
  if (!value) return std::nullopt;
  return utf8FromWide(*value);
}

void unsetEnvironment(const char* name) { SetEnvironmentVariableW(wideFromUtf8(name).c_str(), nullptr); }

std::optional<std::filesystem::path> documentsFolder() {
  wchar_t* folder = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &folder);
  std::optional<std::filesystem::path> documents;
  // An empty folder path is treated like a failure.
  if (SUCCEEDED(result) && folder != nullptr && *folder != L'\0') documents = std::filesystem::path(folder);
  // Called on every path, because SHGetKnownFolderPath may allocate even when it fails.
  CoTaskMemFree(folder);
  return documents;
}

// A relative value would depend on whichever folder the process started in.
std::optional<std::filesystem::path> dataFolder() {
  auto value = wideEnvironmentValue(L"LOCALAPPDATA");
  if (!value || !std::filesystem::path(*value).is_absolute()) return std::nullopt;
  return std::filesystem::path(*value);
}

std::filesystem::path temporaryFolder() {
  wchar_t buffer[MAX_PATH + 1];
  // The length excludes the terminator. A value above MAX_PATH means the buffer was too small, and
  // then the fixed fallback folder is used.
  DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, length));
}

std::filesystem::path pathFromUtf8(const std::string& text) { return std::filesystem::path(wideFromUtf8(text)); }

std::string utf8FromPath(const std::filesystem::path& path) { return utf8FromWide(path.native()); }

}  // namespace kuvela::platform
