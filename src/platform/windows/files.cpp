#include "platform/files.hpp"

#include <windows.h>

#include <algorithm>
#include <system_error>

#include "platform/random.hpp"
#include "platform/windows/owner_only.hpp"
#include "platform/windows/wide.hpp"

namespace kuvela::platform {
namespace {

using windows::Handle;
using windows::lastErrorText;

// Short whatever the target's name: a name near the system's length limit
// must still get its temporary sibling.
std::filesystem::path temporarySibling(const std::filesystem::path& target) {
  return target.parent_path() / (".kuvela-" + randomHex(8) + ".tmp");
}

std::optional<std::string> writeAll(HANDLE file, std::string_view bytes) {
  constexpr std::size_t kChunk = 1u << 24;
  while (!bytes.empty()) {
    DWORD written = 0;
    auto size = static_cast<DWORD>(std::min(bytes.size(), kChunk));
    if (!WriteFile(file, bytes.data(), size, &written, nullptr)) return lastErrorText();
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}

std::optional<std::string> createFoldersWith(const std::filesystem::path& folder, SECURITY_ATTRIBUTES* security) {
  std::error_code error;
  if (folder.empty() || folder == folder.root_path() || std::filesystem::is_directory(folder, error)) {
    return std::nullopt;
  }
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto failure = createFoldersWith(folder.parent_path(), security)) return failure;
  }
  if (!CreateDirectoryW(folder.c_str(), security) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return lastErrorText();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> createFolders(const std::filesystem::path& folder, Access access) {
  windows::OwnerOnlySecurity ownerOnly;
  SECURITY_ATTRIBUTES* security = nullptr;
  if (access == Access::OwnerOnly) {
    security = ownerOnly.attributes();
    if (security == nullptr) return ownerOnly.error();
  }
  if (auto failure = createFoldersWith(folder, security)) return failure;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return windows::errorText(ERROR_DIRECTORY);
  return std::nullopt;
}

// The bytes reach the disk (FlushFileBuffers) before the rename, and the
// rename itself is written through before it returns.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                               Access access) {
  windows::OwnerOnlySecurity ownerOnly;
  SECURITY_ATTRIBUTES* security = nullptr;
  if (access == Access::OwnerOnly) {
    if (auto failure = createFolders(target.parent_path(), access)) return failure;
    security = ownerOnly.attributes();
    if (security == nullptr) return ownerOnly.error();
  }
  std::filesystem::path temporary;
  Handle file;
  for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
    temporary = temporarySibling(target);
    file = Handle(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS) return lastErrorText();
  }
  if (!file.valid()) return windows::errorText(ERROR_FILE_EXISTS);
  auto failure = writeAll(file.get(), bytes);
  if (!failure && !FlushFileBuffers(file.get())) failure = lastErrorText();
  file.reset();
  if (!failure && !MoveFileExW(temporary.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failure = lastErrorText();
  }
  if (failure) DeleteFileW(temporary.c_str());
  return failure;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file.get(), &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr)) return std::nullopt;
    if (read == 0) return content;
    content.append(buffer, read);
  }
}

}  // namespace kuvela::platform
