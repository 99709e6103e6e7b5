#include "platform/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace kuvela::platform {
namespace {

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

std::filesystem::path temporarySibling(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  auto name = "." + target.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
              std::to_string(ticks) + "-" + std::to_string(counter++);
  return target.parent_path() / name;
}

std::optional<std::string> writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errorText(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> createFolders(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error.message();
  if (!std::filesystem::is_directory(folder, error)) return errorText(ENOTDIR);
  return std::nullopt;
}

std::optional<std::string> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = temporarySibling(target);
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errorText(errno);
  }
  if (fd < 0) return errorText(EEXIST);
  FileDescriptor file(fd);
  auto failure = writeAll(file.get(), bytes);
  if (!failure && fsync(file.get()) != 0) failure = errorText(errno);
  if (file.closeNow() != 0 && !failure) failure = errorText(errno);
  if (!failure && rename(temporary.c_str(), target.c_str()) != 0) failure = errorText(errno);
  if (failure) unlink(temporary.c_str());
  return failure;
}

}  // namespace kuvela::platform
