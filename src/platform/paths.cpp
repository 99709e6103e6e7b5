#include "platform/paths.hpp"

#include <cstdlib>

namespace kuvela::platform {

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> documentsFolder() {
  if (auto documents = environmentValue("XDG_DOCUMENTS_DIR")) return std::filesystem::path(*documents);
  if (auto home = environmentValue("HOME")) return std::filesystem::path(*home) / "Documents";
  return std::nullopt;
}

std::optional<std::filesystem::path> dataFolder() {
  if (auto data = environmentValue("XDG_DATA_HOME")) return std::filesystem::path(*data);
  if (auto home = environmentValue("HOME")) return std::filesystem::path(*home) / ".local" / "share";
  return std::nullopt;
}

std::filesystem::path temporaryFolder() {
  if (auto tmp = environmentValue("TMPDIR")) return std::filesystem::path(*tmp);
  return "/tmp";
}

}  // namespace kuvela::platform
