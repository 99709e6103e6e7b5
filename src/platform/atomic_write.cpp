#include "platform/files.hpp"

namespace kuvela::platform {

// The same on every system: the partial file carries the system's own syncs
// and rename.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                               Access access) {
  PartialFile file(target, access);
  if (auto failure = file.append(bytes)) return failure;
  return file.commit();
}

}  // namespace kuvela::platform
