/*
 * Recognises a Debian package by the `ar` global header and the first member's header, and passes
 * a verified file to xdg-open without waiting.
 */
#include "platform/installer.hpp"

#include "platform/process.hpp"

namespace kuvela::platform {
namespace {

constexpr std::string_view kArchiveMagic = "!<arch>\n";
constexpr std::string_view kFirstMember = "debian-binary";
constexpr std::size_t kMemberHeaderSize = 60;
constexpr std::size_t kMemberNameSize = 16;
constexpr std::string_view kMemberHeaderEnd = "`\n";

// An `ar` member name is padded with spaces; GNU ar may end it with '/'.
bool isFirstMemberName(std::string_view field) {
  // The name field is 16 bytes and "debian-binary" uses 13, leaving 3. "debian-binary/  " and
  // "debian-binary   " pass; "debian-binaryx  " fails on the 'x'.
  if (!field.starts_with(kFirstMember)) return false;
  auto rest = field.substr(kFirstMember.size());
  if (rest.starts_with('/')) rest.remove_prefix(1);
  return rest.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

const InstallerFormat& installerFormat() {
  static const InstallerFormat format{".deb", "kuvela-update-setup.deb"};
  return format;
}

bool hasInstallerHeader(std::string_view bytes) {
  if (!bytes.starts_with(kArchiveMagic)) return false;
  auto header = bytes.substr(kArchiveMagic.size());
  if (header.size() < kMemberHeaderSize) return false;
  // Besides the name, the two bytes that close the 60-byte member header, at offsets 58 and 59,
  // must be "`\n". Fewer than 60 bytes after the magic string fail earlier.
  return isFirstMemberName(header.substr(0, kMemberNameSize)) &&
         header.substr(kMemberHeaderSize - kMemberHeaderEnd.size(), kMemberHeaderEnd.size()) ==
             kMemberHeaderEnd;
}

std::optional<std::string> handOverInstaller(const std::filesystem::path& file) {
  return startDetached({"xdg-open", file.string()});
}

}  // namespace kuvela::platform
