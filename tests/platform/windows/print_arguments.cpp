// Test helper: splits its own command line with CommandLineToArgvW, as the
// programs the host starts do, and prints each argument after the program
// name as UTF-8 followed by a NUL byte. It exits with the number given in
// the environment variable KUVELA_EXIT_CODE, and writes KUVELA_ERROR_BYTES
// bytes on standard error first when asked. With KUVELA_ARGUMENTS_FILE it
// also writes the same bytes into that file, for children nobody waits for.
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return 100;
  if (const char* errorBytes = std::getenv("KUVELA_ERROR_BYTES")) {
    std::string noise(std::strtoul(errorBytes, nullptr, 10), 'e');
    std::fwrite(noise.data(), 1, noise.size(), stderr);
  }
  std::string all;
  for (int i = 1; i < count; ++i) {
    int size = WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, text.data(), size, nullptr, nullptr);
    all += text;
  }
  LocalFree(arguments);
  // Text mode would turn each line feed into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  std::fwrite(all.data(), 1, all.size(), stdout);
  std::fflush(stdout);
  if (const wchar_t* file = _wgetenv(L"KUVELA_ARGUMENTS_FILE")) {
    std::wstring partial = std::wstring(file) + L".partial";
    if (FILE* out = _wfopen(partial.c_str(), L"wb")) {
      std::fwrite(all.data(), 1, all.size(), out);
      std::fclose(out);
      MoveFileExW(partial.c_str(), file, MOVEFILE_REPLACE_EXISTING);
    }
  }
  const char* exitCode = std::getenv("KUVELA_EXIT_CODE");
  return exitCode != nullptr ? std::atoi(exitCode) : 0;
}
