#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kuvela::platform {

// Replaces the file in one step (temporary file beside it, then rename), so a
// reader sees the old content or the new one, never a mix. The file is
// readable by its owner only; missing parent folders are created, owner-only.
bool writePrivateFileAtomically(const std::filesystem::path& path, const std::string& content);

std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace kuvela::platform
