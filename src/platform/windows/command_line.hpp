#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kuvela::platform::windows {

// The command line that CommandLineToArgvW (and the C runtime of the
// program started) splits back into exactly these arguments. The first one,
// the program, is only put in quotes: that is how it is read back.
std::wstring commandLineFor(const std::vector<std::string>& argv);

// The program a name stands for: a name with a folder is taken as it is;
// otherwise the first folder of PATH holding it, ".exe" added when it has no
// extension. Batch files are never run: the system would hand them to cmd.
std::optional<std::filesystem::path> findProgram(const std::string& name);

}  // namespace kuvela::platform::windows
