#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kuvela::platform {

// Value of an environment variable that is present and non-empty.
std::optional<std::string> environmentValue(const char* name);

void unsetEnvironment(const char* name);

// Base folders chosen by the host; the page never supplies them.
// Each is absent when the environment gives no way to find it.
std::optional<std::filesystem::path> documentsFolder();
std::optional<std::filesystem::path> dataFolder();
std::filesystem::path temporaryFolder();

// Paths to and from the UTF-8 text the rest of the host speaks; a system
// whose paths are not bytes converts here and nowhere else.
std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8FromPath(const std::filesystem::path& path);

}  // namespace kuvela::platform
