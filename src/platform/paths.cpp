/*
 * Finds the host's base folders from environment variables. An absolute XDG variable wins;
 * otherwise the folder is built under HOME, and without either nothing is answered. On this system
 * paths are byte strings, so UTF-8 conversion passes text through unchanged.
 */
#include "platform/paths.hpp"

#include <cstdlib>

namespace kuvela::platform {
namespace {

// The XDG base-directory rules ignore a relative value: it would depend on
// whichever folder the process happened to start in.
std::optional<std::filesystem::path> xdgFolder(const char* name) {
  auto value = environmentValue(name);
  if (!value || !std::filesystem::path(*value).is_absolute()) return std::nullopt;
  return std::filesystem::path(*value);
}

}  // namespace

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and one set to empty text are treated alike, so HOME="" gives neither
  // documents nor data folder.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

void unsetEnvironment(const char* name) { unsetenv(name); }

std::optional<std::filesystem::path> documentsFolder() {
  if (auto documents = xdgFolder("XDG_DOCUMENTS_DIR")) return documents;
  // With HOME=/home/u and no usable XDG_DOCUMENTS_DIR this gives /home/u/Documents. A relative XDG
  // value falls through to this line.
  if (auto home = environmentValue("HOME")) return std::filesystem::path(*home) / "Documents";
  return std::nullopt;
}

std::optional<std::filesystem::path> dataFolder() {
  if (auto data = xdgFolder("XDG_DATA_HOME")) return data;
  // With HOME=/home/u and no usable XDG_DATA_HOME this gives /home/u/.local/share.
  if (auto home = environmentValue("HOME")) return std::filesystem::path(*home) / ".local" / "share";
  return std::nullopt;
}

std::filesystem::path temporaryFolder() {
  if (auto tmp = environmentValue("TMPDIR")) return std::filesystem::path(*tmp);
  // Used when TMPDIR is unset or empty.
  return "/tmp";
}

std::filesystem::path pathFromUtf8(const std::string& text) { return text; }

std::string utf8FromPath(const std::filesystem::path& path) { return path.string(); }

}  // namespace kuvela::platform
