/*
 * Replaces a file with owner-only permissions and answers only whether it worked. Missing folders
 * are made 0700, the content goes into a new 0600 file beside the target, and a rename puts it in
 * place. A failure after the file is created removes it.
 */
#include "platform/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/random.hpp"

namespace kuvela::platform {

namespace {

// Parents are handled before the folder itself. Any existing path, whatever its kind, stops the
// recursion.
void createFoldersPrivately(const std::filesystem::path& folder) {
  if (folder.empty() || std::filesystem::exists(folder)) return;
  createFoldersPrivately(folder.parent_path());
  ::mkdir(folder.c_str(), 0700);
}

bool writeAll(int fd, const std::string& content) {
  std::size_t written = 0;
  while (written < content.size()) {
    ssize_t count = ::write(fd, content.data() + written, content.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

bool writePrivateFileAtomically(const std::filesystem::path& path, const std::string& content) {
  std::error_code ignored;
  createFoldersPrivately(path.parent_path());
  std::filesystem::path temporary = path;
  // The suffix is ".tmp-" plus 12 hex characters from 6 random bytes, e.g. "state.json.tmp-"
  // followed by 12 digits. The file stays in the same folder so the rename does not cross
  // filesystems.
  temporary += ".tmp-" + randomHex(6);
  // O_EXCL refuses an existing name, and there is no retry with another suffix.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = writeAll(fd, content);
  // close runs even after a failed write, so the descriptor is always released. ok stays true only
  // if both succeeded.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  // Reached after a failed write, close or rename; the removal's own error is ignored.
  std::filesystem::remove(temporary, ignored);
  return false;
}

// Answers nothing for a missing path, a non-regular file or a failed read; an empty file gives an
// empty string.
std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return content.str();
}

}  // namespace kuvela::platform
