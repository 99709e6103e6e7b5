/*
 * Builds Windows command lines and finds programs to start. commandLineFor turns UTF-8 arguments
 * into one wide string that the child splits back into the same arguments. findProgram resolves a
 * name to an existing file and rejects batch files.
 */
#include "platform/windows/command_line.hpp"

#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "platform/windows/wide.hpp"

namespace kuvela::platform::windows {
namespace {

// Backslashes are literal except in front of a quote, where each pair stands
// for one backslash; a quote is escaped with one more backslash.
std::wstring quotedArgument(const std::wstring& argument) {
  // An empty argument still gets quoted as "" so that it survives splitting.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes just before a quote are doubled and one more is added. For example, a\"b becomes
    // a\\\"b inside the quotes.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

bool isRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::wstring commandLineFor(const std::vector<std::string>& argv) {
  std::wstring line;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    std::wstring argument = wideFromUtf8(argv[i]);
    if (i == 0) {
      // The program name gets no escaping; it is only wrapped in quotes.
      line = L"\"" + argument + L"\"";
    } else {
      line += L" " + quotedArgument(argument);
    }
  }
  return line;
}

std::optional<std::filesystem::path> findProgram(const std::string& name) {
  std::filesystem::path program = pathFromUtf8(name);
  auto extension = lowerAscii(utf8FromPath(program.extension()));
  if (extension == ".bat" || extension == ".cmd") return std::nullopt;
  if (program.has_parent_path()) {
    if (isRegularFile(program)) return program;
    return std::nullopt;
  }
  // ".exe" is added only when PATH is searched, never to a name that has a folder.
  if (extension.empty()) program += L".exe";
  std::wstring path = wideFromUtf8(environmentValue("PATH").value_or(""));
  std::size_t start = 0;
  // Using <= also visits the segment after the last ';'. Empty PATH text gives one empty segment,
  // which is skipped.
  while (start <= path.size()) {
    std::size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    // Empty and relative entries are skipped, so the current folder never takes part in the
    // search.
    if (!folder.empty() && std::filesystem::path(folder).is_absolute()) {
      auto candidate = std::filesystem::path(folder) / program;
      if (isRegularFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace kuvela::platform::windows
