#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kuvela::platform {

// Who may read what the host writes: documents are the user's to share;
// the Wi-Fi server's state (sessions, applied changes) is its owner's only.
enum class Access { Shared, OwnerOnly };

// Each answers the system error text on failure, nothing on success.

// Creates the folder and every missing parent.
std::optional<std::string> createFolders(const std::filesystem::path& folder, Access access = Access::Shared);

// Writes the bytes into a short-named temporary file beside `target`, syncs
// it, renames it over `target` and syncs the folder, so that neither a crash
// nor a power cut leaves an empty or half-written file under the final name.
// An OwnerOnly file also gets its missing folders created, owner-only.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                               Access access = Access::Shared);

// A file written piece by piece under a short temporary name beside `target`
// and put in place whole by commit(), with the same syncs and rename as
// writeFileAtomically. Dropped before commit(), it removes what it wrote, so
// an abandoned file never appears under its final name.
class PartialFile {
 public:
  explicit PartialFile(std::filesystem::path target, Access access = Access::Shared);
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Why the temporary file could not be created; nothing when it was.
  const std::optional<std::string>& openFailure() const { return openFailure_; }
  std::optional<std::string> append(std::string_view bytes);
  std::optional<std::string> commit();
  const std::filesystem::path& target() const { return target_; }

 private:
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  // A file descriptor, or a HANDLE where the system has them; -1 when closed.
  std::intptr_t handle_ = -1;
  std::optional<std::string> openFailure_;
};

std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace kuvela::platform
