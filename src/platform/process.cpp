/*
 * Starts child processes through posix_spawnp, with RAII wrappers for the spawn action list, the
 * attributes and a pipe. runProcess sends stdin to /dev/null and either routes stdout and stderr
 * into two close-on-exec pipes or to /dev/null. It reads both pipes until end of file before it
 * waits for the child. startDetached puts the child in a new session with all three standard
 * streams on /dev/null and leaves the wait to a detached thread. openWithDesktop hands one target
 * to xdg-open that way.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

// The process environment, passed to each child as it is.
extern char** environ;

namespace kuvela::platform {
namespace {

// Descriptor operations the child performs before exec, such as opening /dev/null on stdin. The
// list is initialised on construction and destroyed at end of scope.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Spawn attributes, initialised and destroyed with the object. startDetached uses them to set the
// session flag.
class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

class Pipe {
 public:
  // Close-on-exec on both ends: the child keeps only the copies dup2'd onto 1 and 2. Otherwise its
  // own spare write end would keep drain from ever reading end of file.
  Pipe() { ok_ = pipe2(ends_.data(), O_CLOEXEC) == 0; }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return ok_; }
  int readEnd() const { return ends_[0]; }
  int writeEnd() const { return ends_[1]; }
  void closeRead() { closeEnd(0); }
  void closeWrite() { closeEnd(1); }

 private:
  // -1 marks an end as closed, so closing early and then destroying never closes a number twice.
  void closeEnd(int index) {
    if (ends_[index] >= 0) close(ends_[index]);
    ends_[index] = -1;
  }
  std::array<int, 2> ends_{-1, -1};
  bool ok_ = false;
};

std::vector<char*> argumentPointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  // posix_spawnp wants non-const char pointers. The pointers borrow argv's strings, so argv must
  // outlive the spawn. The final null ends the list.
  for (const auto& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

int waitForExit(pid_t pid) {
  int status = 0;
  // Retries on EINTR. Any other waitpid error answers -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 gives 137. A status that is neither an exit nor a signal gives -1.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Reads both pipes until the child closes them, without letting one full pipe
// block the other.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  // Blocks with no timeout until either pipe is readable or hung up.
  std::array<pollfd, 2> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&out, &err};
  std::array<char, 65536> buffer{};
  int open = 2;
  while (open > 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // poll ignores negative descriptors, so a pipe marked -1 stays out of later rounds too.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, Capture capture) {
  ProcessResult result;
  // An empty argv gives no program name, so nothing is spawned and EINVAL's text is answered.
  if (argv.empty()) {
    result.startError = std::strerror(EINVAL);
    return result;
  }
  Pipe out;
  Pipe err;
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (capture == Capture::OutputAndError) {
    if (!out.ok() || !err.ok()) {
      result.startError = std::strerror(errno);
      return result;
    }
    posix_spawn_file_actions_adddup2(actions.get(), out.writeEnd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), err.writeEnd(), STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  auto pointers = argumentPointers(argv);
  pid_t pid = 0;
  // With no attributes the child stays in the host's session and process group.
  int spawnError = posix_spawnp(&pid, argv[0].c_str(), actions.get(), nullptr, pointers.data(), environ);
  if (spawnError != 0) {
    result.startError = std::strerror(spawnError);
    return result;
  }
  result.started = true;
  if (capture == Capture::OutputAndError) {
    // The parent's write ends must close. While any writer remains, the pipe never reaches end of
    // file and drain would block.
    out.closeWrite();
    err.closeWrite();
    // Reading comes before waiting. A child that fills a pipe blocks until someone reads it, so
    // waiting first could stall both processes.
    drain(out.readEnd(), err.readEnd(), result.standardOutput, result.standardError);
  }
  result.exitCode = waitForExit(pid);
  return result;
}

std::optional<std::string> startDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::strerror(EINVAL);
  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  SpawnAttributes attributes;
  // The child leads a new session, away from the host's controlling terminal.
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSID);
  auto pointers = argumentPointers(argv);
  pid_t pid = 0;
  int spawnError =
      posix_spawnp(&pid, argv[0].c_str(), actions.get(), attributes.get(), pointers.data(), environ);
  if (spawnError != 0) return std::strerror(spawnError);
  // The child outlives nothing of ours; a reaper thread keeps it from
  // lingering as a zombie once it ends.
  std::thread([pid] { waitForExit(pid); }).detach();
  return std::nullopt;
}

std::optional<std::string> openWithDesktop(const std::string& target) {
  // The target is a single argument with no shell, so its spaces or quotes are not interpreted.
  return startDetached({"xdg-open", target});
}

}  // namespace kuvela::platform
