#include "platform/process.hpp"

#include <windows.h>

#include <array>
#include <thread>

#include "platform/paths.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/wide.hpp"

namespace kuvela::platform {
namespace {

using windows::Handle;

// Handles the child receives as its standard streams; nothing else of ours
// is inherited.
struct ChildStreams {
  Handle input;
  Handle output;
  Handle error;
};

Handle inheritableNul(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return Handle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A pipe whose write end the child inherits and whose read end stays ours.
bool makePipe(Handle& readEnd, Handle& writeEnd) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  readEnd = Handle(read);
  writeEnd = Handle(write);
  return SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0) != 0;
}

class AttributeList {
 public:
  explicit AttributeList(std::array<HANDLE, 3>& handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    ok_ = InitializeProcThreadAttributeList(list_, 1, 0, &size) &&
          UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                    sizeof(HANDLE) * handles.size(), nullptr, nullptr);
  }
  ~AttributeList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  bool ok() const { return ok_; }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::string buffer_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  bool ok_ = false;
};

struct Started {
  Handle process;
  std::string error;
};

// No console window appears and no shell reads the command line.
Started start(const std::vector<std::string>& argv, ChildStreams& streams, DWORD extraFlags) {
  if (argv.empty()) return {Handle(), windows::errorText(ERROR_INVALID_PARAMETER)};
  auto program = windows::findProgram(argv[0]);
  if (!program) return {Handle(), windows::errorText(ERROR_FILE_NOT_FOUND)};
  if (!streams.input.valid() || !streams.output.valid() || !streams.error.valid()) {
    return {Handle(), windows::lastErrorText()};
  }
  std::array<HANDLE, 3> inherited{streams.input.get(), streams.output.get(), streams.error.get()};
  AttributeList attributes(inherited);
  if (!attributes.ok()) return {Handle(), windows::lastErrorText()};
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = streams.input.get();
  startup.StartupInfo.hStdOutput = streams.output.get();
  startup.StartupInfo.hStdError = streams.error.get();
  startup.lpAttributeList = attributes.get();
  std::wstring commandLine = windows::commandLineFor(argv);
  PROCESS_INFORMATION information{};
  if (!CreateProcessW(program->c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | extraFlags,
                      nullptr, nullptr, &startup.StartupInfo, &information)) {
    return {Handle(), windows::lastErrorText()};
  }
  CloseHandle(information.hThread);
  return {Handle(information.hProcess), {}};
}

void readAll(HANDLE pipe, std::string& sink) {
  std::array<char, 65536> buffer{};
  DWORD read = 0;
  while (ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) && read > 0) {
    sink.append(buffer.data(), read);
  }
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, Capture capture) {
  ProcessResult result;
  ChildStreams streams;
  streams.input = inheritableNul(GENERIC_READ);
  Handle outRead;
  Handle errRead;
  if (capture == Capture::OutputAndError) {
    if (!makePipe(outRead, streams.output) || !makePipe(errRead, streams.error)) {
      result.startError = windows::lastErrorText();
      return result;
    }
  } else {
    streams.output = inheritableNul(GENERIC_WRITE);
    streams.error = inheritableNul(GENERIC_WRITE);
  }
  auto started = start(argv, streams, 0);
  if (!started.process.valid()) {
    result.startError = started.error;
    return result;
  }
  result.started = true;
  // Our copies of the write ends must go, or the reads never see the end.
  streams = {};
  if (capture == Capture::OutputAndError) {
    // One reader per pipe, so a child filling one pipe never blocks the other.
    std::thread errorReader([&] { readAll(errRead.get(), result.standardError); });
    readAll(outRead.get(), result.standardOutput);
    errorReader.join();
  }
  WaitForSingleObject(started.process.get(), INFINITE);
  DWORD exitCode = 0;
  result.exitCode = GetExitCodeProcess(started.process.get(), &exitCode) ? static_cast<int>(exitCode) : -1;
  return result;
}

std::optional<std::string> startDetached(const std::vector<std::string>& argv) {
  ChildStreams streams;
  streams.input = inheritableNul(GENERIC_READ);
  streams.output = inheritableNul(GENERIC_WRITE);
  streams.error = inheritableNul(GENERIC_WRITE);
  auto started = start(argv, streams, CREATE_NEW_PROCESS_GROUP);
  if (!started.process.valid()) return started.error;
  return std::nullopt;
}

// Explorer hands a file or a link to the program registered for it; it is
// taken from the Windows folder, never from PATH, and the target reaches it
// as one quoted argument (no cmd, whose parser would read & | ^ % in it).
std::optional<std::string> openWithDesktop(const std::string& target) {
  wchar_t folder[MAX_PATH + 1];
  UINT length = GetWindowsDirectoryW(folder, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return windows::lastErrorText();
  auto explorer = std::filesystem::path(std::wstring(folder, length)) / L"explorer.exe";
  return startDetached({utf8FromPath(explorer), target});
}

}  // namespace kuvela::platform
