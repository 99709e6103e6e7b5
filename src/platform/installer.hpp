#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kuvela::platform {

// The installer this build fetches and hands over. The Linux build installs
// its own Debian package; a Windows build uses ".exe" and the "MZ" program
// header.
struct InstallerFormat {
  std::string_view extension;        // lower case, with its dot
  std::string_view defaultFileName;  // when the page's name cleans to nothing
};

const InstallerFormat& installerFormat();

// True when the bytes begin like an installer of this build: on Linux an
// `ar` archive whose first member is "debian-binary".
bool hasInstallerHeader(std::string_view bytes);

// Gives the verified file to the desktop's installer and does not wait for
// it. Answers the system error text when it could not be started.
std::optional<std::string> handOverInstaller(const std::filesystem::path& file);

}  // namespace kuvela::platform
