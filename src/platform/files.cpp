/*
 * Does folder creation and whole-file replacement with POSIX calls. PartialFile opens a randomly
 * named sibling of the target with O_EXCL, takes appended bytes, and on commit runs fsync, close,
 * rename over the target and a sync of the folder. Any failure in commit, or destruction before
 * commit, closes the descriptor and unlinks the sibling. commit is meant to be called once: it
 * gives up the descriptor whatever happens, and later append or commit calls answer an error.
 * readWholeFile answers nothing when the path is not a regular file or cannot be read.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/random.hpp"

namespace kuvela::platform {
namespace {

// Owns one descriptor and closes it when destroyed. closeNow answers close's result and stores -1,
// so a later closeNow or the destructor never closes the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { closeNow(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int closeNow() {
    int result = fd_ >= 0 ? close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string errorText(int error) { return std::strerror(error); }

// Short whatever the target's name: a name near the system's 255-byte limit
// must still get its temporary sibling.
std::filesystem::path temporarySibling(const std::filesystem::path& target) {
  // 8 random bytes give 16 hex characters, so the name is 28 bytes long however long the target's
  // name is. Keeping the file in the target's folder keeps the later rename on one filesystem.
  return target.parent_path() / (".kuvela-" + randomHex(8) + ".tmp");
}

std::optional<std::string> writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so the loop drops what was written and sends the
    // rest. EINTR retries, and any other error stops with its text.
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errorText(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

// A rename reaches the disk only with its folder. A folder that may be
// written but not listed cannot be opened to sync it; the file is in place
// all the same.
std::optional<std::string> syncFolder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent, which means the current folder, hence ".".
  FileDescriptor directory(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.valid() && fsync(directory.get()) != 0) return errorText(errno);
  return std::nullopt;
}

std::optional<std::string> createFoldersOwnerOnly(const std::filesystem::path& folder) {
  std::error_code error;
  // Recursion stops at an empty path or an existing folder, so parents are made first, outermost
  // down. EEXIST is tolerated in case the folder appeared after the check. Folders that already
  // exist keep their own mode.
  if (folder.empty() || std::filesystem::is_directory(folder, error)) return std::nullopt;
  if (auto failure = createFoldersOwnerOnly(folder.parent_path())) return failure;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errorText(errno);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> createFolders(const std::filesystem::path& folder, Access access) {
  std::error_code error;
  if (access == Access::OwnerOnly) {
    if (auto failure = createFoldersOwnerOnly(folder)) return failure;
  } else {
    std::filesystem::create_directories(folder, error);
    if (error) return error.message();
  }
  // Catches a path that exists as something other than a folder. For example, with OwnerOnly a
  // regular file at that path makes mkdir fail with EEXIST, which is tolerated, and this check
  // then reports ENOTDIR.
  if (!std::filesystem::is_directory(folder, error)) return errorText(ENOTDIR);
  return std::nullopt;
}

PartialFile::PartialFile(std::filesystem::path target, Access access) : target_(std::move(target)) {
  if (access == Access::OwnerOnly) {
    // Only OwnerOnly creates missing parents. With Shared, a missing folder makes the open below
    // fail and becomes openFailure_.
    if (auto failure = createFolders(target_.parent_path(), access)) {
      openFailure_ = failure;
      return;
    }
  }
  mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
  int fd = -1;
  // O_EXCL makes a name collision fail with EEXIST, and a fresh random name is then tried, up to
  // 16 times. Any other error stops at once. The mode is 0600 or 0666, then reduced by the umask.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary_ = temporarySibling(target_);
    fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  handle_ = fd;
  // errno is still the one from the last open. temporary_ is cleared so discard never unlinks a
  // name this object did not create, which matters after an EEXIST collision.
  if (fd < 0) {
    openFailure_ = errorText(errno);
    temporary_.clear();
  }
}

PartialFile::~PartialFile() { discard(); }

void PartialFile::discard() {
  // After a successful commit handle_ is -1 and temporary_ is empty, so destruction then does
  // nothing.
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

std::optional<std::string> PartialFile::append(std::string_view bytes) {
  // Before any file is open this answers the constructor's failure. After commit has run it
  // answers the text for EBADF.
  if (handle_ < 0) return openFailure_.value_or(errorText(EBADF));
  return writeAll(static_cast<int>(handle_), bytes);
}

std::optional<std::string> PartialFile::commit() {
  if (handle_ < 0) return openFailure_.value_or(errorText(EBADF));
  auto fd = static_cast<int>(handle_);
  // The descriptor is released before any step can fail, so discard below does not close it a
  // second time.
  handle_ = -1;
  std::optional<std::string> failure;
  // fsync puts the bytes on disk before the name points at them. Only the first failure among
  // fsync, close and rename is kept.
  if (fsync(fd) != 0) failure = errorText(errno);
  int closed = close(fd);
  if (closed != 0 && !failure) failure = errorText(errno);
  if (!failure && rename(temporary_.c_str(), target_.c_str()) != 0) failure = errorText(errno);
  if (failure) {
    // Here discard only unlinks the temporary file, since the descriptor was already closed.
    discard();
    return failure;
  }
  // The name now belongs to the target, so it is cleared to keep the destructor from unlinking it.
  // A failed folder sync is still answered even though the file is in place.
  temporary_.clear();
  return syncFolder(target_.parent_path());
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::error_code error;
  // Missing paths, folders and stat errors all answer nothing. An empty file answers an empty
  // string.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return content.str();
}

}  // namespace kuvela::platform
