/*
 * Describes the installer as an .exe with a fixed download name, recognises it by its leading "MZ"
 * bytes, and hands it over by starting it detached with no arguments.
 */
#include "platform/installer.hpp"

#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace kuvela::platform {

const InstallerFormat& installerFormat() {
  static const InstallerFormat format{".exe", "kuvela-update-setup.exe"};
  return format;
}

bool hasInstallerHeader(std::string_view bytes) { return bytes.starts_with("MZ"); }

std::optional<std::string> handOverInstaller(const std::filesystem::path& file) {
  return startDetached({utf8FromPath(file)});
}

}  // namespace kuvela::platform
