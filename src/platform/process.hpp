#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kuvela::platform {

// Outcome of a child process that was waited for.
struct ProcessResult {
  bool started = false;
  std::string startError;  // system error text when the program could not be started
  int exitCode = -1;       // 128 + signal number when the child was killed
  std::string standardOutput;
  std::string standardError;
};

enum class Capture { None, OutputAndError };

// Runs argv[0] found on PATH with the given arguments, standard input empty,
// and waits for it. The arguments go to the program as they are: no shell.
ProcessResult runProcess(const std::vector<std::string>& argv, Capture capture);

// Starts argv[0] found on PATH in its own session, stdio on /dev/null, and does
// not wait for it. Answers the system error text when it could not be started.
std::optional<std::string> startDetached(const std::vector<std::string>& argv);

// Gives a file or a link to the desktop's opener (the program the user chose
// for its type) as one argument, without waiting. Answers the system error
// text when the opener could not be started.
std::optional<std::string> openWithDesktop(const std::string& target);

}  // namespace kuvela::platform
