#pragma once

// Helpers shared by the host's test suites: real temporary folders, scoped
// environment variables and small fake programs placed first on PATH.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kuvela::testing {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kuvela-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nothing, unsets) a variable and restores it afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = getenv(name_.c_str())) previous_ = old;
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ~ScopedEnvironment() {
    if (previous_) {
      setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

// A real program named `name` in its own folder, put first on PATH for the
// object's lifetime. It records its arguments (NUL-separated) into
// argumentsFile(), prints `output` on standard output and `errors` on
// standard error, and exits with `exitCode`.
class FakeProgram {
 public:
  FakeProgram(const std::string& name, const std::string& output = "", const std::string& errors = "",
              int exitCode = 0)
      : path_(folder_.path() / "bin" / name),
        pathVariable_("PATH", (folder_.path() / "bin").string() + ":" + currentPath()) {
    std::filesystem::create_directories(path_.parent_path());
    writeFile(folder_.path() / "output", output);
    writeFile(folder_.path() / "errors", errors);
    writeFile(path_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                         (folder_.path() / "arguments.partial").string() + "'\nmv '" +
                         (folder_.path() / "arguments.partial").string() + "' '" + argumentsFile().string() +
                         "'\ncat '" + (folder_.path() / "output").string() + "'\ncat '" +
                         (folder_.path() / "errors").string() + "' >&2\nexit " + std::to_string(exitCode) +
                         "\n");
    chmod(path_.c_str(), 0755);
  }

  std::filesystem::path argumentsFile() const { return folder_.path() / "arguments"; }

  // The arguments of the last run, or nothing when it never ran.
  std::optional<std::vector<std::string>> arguments() const {
    if (!std::filesystem::exists(argumentsFile())) return std::nullopt;
    std::vector<std::string> arguments;
    std::string all = readFile(argumentsFile());
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1) {
      arguments.push_back(all.substr(start, end - start));
    }
    return arguments;
  }

  // For programs started without waiting: polls until they have run.
  std::optional<std::vector<std::string>> awaitArguments(
      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(argumentsFile()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return arguments();
  }

 private:
  static std::string currentPath() {
    const char* path = getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
  }

  TemporaryFolder folder_;
  std::filesystem::path path_;
  ScopedEnvironment pathVariable_;
};

// PATH pointing only at an empty folder: no program can be found.
class EmptyPath {
 public:
  EmptyPath() : variable_("PATH", folder_.path().string()) {}

 private:
  TemporaryFolder folder_;
  ScopedEnvironment variable_;
};

}  // namespace kuvela::testing
