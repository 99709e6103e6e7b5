#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kuvela::platform {

// Each answers the system error text on failure, nothing on success.

// Creates the folder and every missing parent.
std::optional<std::string> createFolders(const std::filesystem::path& folder);

// Writes the bytes into a temporary file beside `target`, then renames it over
// `target`, so a crash never leaves a half-written file under the final name.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace kuvela::platform
