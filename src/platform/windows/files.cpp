/*
 * Creates folders and writes files so that a target appears complete or not at all, optionally
 * with owner-only access. PartialFile opens a randomly named sibling of the target. append writes
 * into it, commit flushes it and renames it over the target, and discard or the destructor closes
 * and deletes it. readWholeFile reads a file back in 64 KiB blocks.
 */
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
  // 8 random bytes give 16 hex digits, so the name is always 30 characters long.
  return target.parent_path() / (".kuvela-" + randomHex(8) + ".tmp");
}

std::optional<std::string> writeAll(HANDLE file, std::string_view bytes) {
  // 16 MiB per call keeps the size within a DWORD. A short write only removes the bytes actually
  // written, and the loop continues.
  constexpr std::size_t kChunk = 1u << 24;
  while (!bytes.empty()) {
    DWORD written = 0;
    auto size = static_cast<DWORD>(std::min(bytes.size(), kChunk));
    if (!WriteFile(file, bytes.data(), size, &written, nullptr)) return lastErrorText();
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}

// Works from the root down, creating only missing folders. The security applies to those new
// folders; existing ones keep their own. A folder made by someone else in the meantime counts as
// success.
std::optional<std::string> createFoldersWith(const std::filesystem::path& folder, SECURITY_ATTRIBUTES* security) {
  std::error_code error;
  if (folder.empty() || folder == folder.root_path() || std::filesystem::is_directory(folder, error)) {
    return std::nullopt;
  }
  // A path whose parent is itself ends the recursion.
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
  // CreateDirectoryW also reports ERROR_ALREADY_EXISTS when a plain file holds the name; this
  // check turns that case into a failure.
  if (!std::filesystem::is_directory(folder, error)) return windows::errorText(ERROR_DIRECTORY);
  return std::nullopt;
}

namespace {

HANDLE asHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// Only the OwnerOnly case creates missing parent folders. CREATE_NEW never opens an existing file,
// and a share mode of 0 keeps other openers out. A name clash leads to a new random name, up to 16
// attempts. Any other error stops the loop at once, and its text becomes openFailure_.
PartialFile::PartialFile(std::filesystem::path target, Access access) : target_(std::move(target)) {
  windows::OwnerOnlySecurity ownerOnly;
  SECURITY_ATTRIBUTES* security = nullptr;
  if (access == Access::OwnerOnly) {
    if (auto failure = createFolders(target_.parent_path(), access)) {
      openFailure_ = failure;
      return;
    }
    security = ownerOnly.attributes();
    if (security == nullptr) {
      openFailure_ = ownerOnly.error();
      return;
    }
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temporary_ = temporarySibling(target_);
    file = CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    openFailure_ = lastErrorText();
    temporary_.clear();
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

// Without a commit, the destructor removes the temporary file.
PartialFile::~PartialFile() { discard(); }

// Can be called repeatedly. The handle is closed before DeleteFileW, because the file was opened
// without sharing.
void PartialFile::discard() {
  if (handle_ != -1) CloseHandle(asHandle(handle_));
  handle_ = -1;
  if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
  temporary_.clear();
}

std::optional<std::string> PartialFile::append(std::string_view bytes) {
  // After a failed open, a commit or a discard, this returns the open error, or the invalid-handle
  // text when there was none.
  if (handle_ == -1) return openFailure_.value_or(windows::errorText(ERROR_INVALID_HANDLE));
  return writeAll(asHandle(handle_), bytes);
}

// The bytes reach the disk (FlushFileBuffers) before the rename, and the
// rename itself is written through before it returns.
std::optional<std::string> PartialFile::commit() {
  if (handle_ == -1) return openFailure_.value_or(windows::errorText(ERROR_INVALID_HANDLE));
  HANDLE file = asHandle(handle_);
  // The handle is cleared first, so a second commit or append reports an invalid handle.
  handle_ = -1;
  std::optional<std::string> failure;
  if (!FlushFileBuffers(file)) failure = lastErrorText();
  CloseHandle(file);
  if (!failure && !MoveFileExW(temporary_.c_str(), target_.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failure = lastErrorText();
  }
  if (failure) {
    // The temporary file is deleted, and the target keeps whatever it held before.
    discard();
    return failure;
  }
  // The temporary name now belongs to the target, so the destructor must not delete it.
  temporary_.clear();
  return std::nullopt;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  // The sharing flags let other processes read, write or delete the file while it is being read.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // A missing file, a directory and a read error all answer nullopt, but an empty file answers an
  // empty string.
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
