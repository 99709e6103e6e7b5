// The Windows platform layer against the real system (or Wine): files and
// their security, processes and their command lines, sockets on loopback.
#include <winsock2.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/digest.hpp"
#include "platform/files.hpp"
#include "platform/installer.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/random.hpp"
#include "platform/socket.hpp"
#include "platform/threads.hpp"
#include "platform/windows/command_line.hpp"
#include "platform/windows/wide.hpp"

namespace kuvela::platform {
namespace {

namespace fs = std::filesystem;
using windows::utf8FromWide;
using windows::wideFromUtf8;

class TemporaryFolder {
 public:
  // The name ends in randomHex(6), twelve lowercase hex digits, and goes through pathFromUtf8 so
  // the folder is named by its wide form.
  TemporaryFolder() : path_(fs::temp_directory_path() / pathFromUtf8("kuvela-test-" + randomHex(6))) {
    fs::create_directories(path_);
  }
  ~TemporaryFolder() {
    // Errors are ignored so the destructor never throws; remove_all deletes the folder and
    // everything made inside it.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Sets (or, with nothing, unsets) a variable of this process and restores it.
class ScopedEnvironment {
 public:
  // The earlier value is read through environmentValue before anything changes, so the destructor
  // can put it back.
  ScopedEnvironment(const std::string& name, const std::optional<std::string>& value)
      : name_(wideFromUtf8(name)), previous_(environmentValue(name.c_str())) {
    // A null value pointer makes SetEnvironmentVariableW delete the variable, which is how an
    // empty optional unsets it.
    SetEnvironmentVariableW(name_.c_str(), value ? wideFromUtf8(*value).c_str() : nullptr);
  }
  ~ScopedEnvironment() {
    // Restores the saved value, or deletes the variable when there was none.
    SetEnvironmentVariableW(name_.c_str(), previous_ ? wideFromUtf8(*previous_).c_str() : nullptr);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::wstring name_;
  std::optional<std::string> previous_;
};

// A missing file gives an empty string, as the stream never opens; the detached-child test relies
// on this while it polls for a record.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only file names are kept, in directory order; the tests compare against one-entry lists, so the
// order never matters.
std::vector<fs::path> folderEntries(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path().filename());
  return entries;
}

// Text after the last NUL is dropped. print_arguments ends every argument with a NUL, so an empty
// argument arrives as a lone NUL and becomes one empty part, while an empty output gives no parts.
std::vector<std::string> splitAtNul(const std::string& all) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1) {
    parts.push_back(all.substr(start, end - start));
  }
  return parts;
}

// Arguments whose quoting follows each of the command-line rules: spaces and
// tabs, quotes, backslashes before a quote or at the end, and text that cmd
// would read as operators or variables.
const std::vector<std::string> kArgumentCases = {
    "plain",
    "",
    "two words",
    "tab\there",
    "new\nline",
    "quote\"inside",
    "\"",
    "\"\"",
    "trailing\\",
    "trailing space\\ ",
    "C:\\Program Files\\Kuvela\\",
    "back\\\\slashes\\\\",
    "\\\"escaped already\\\"",
    "no\\space\\backslashes",
    "a&b|c^d%PATH%<e>f",
    "https://wa.me/2250700000000?text=Bonjour%20%C3%A0%20vous&x=\"y\"",
    "Journées d'été · 😀",
};

// Each case is split back by the real Windows splitter. The trailing "after" shows that no quote
// or backslash leaked into the next argument.
TEST(CommandLine, EveryArgumentSplitsBackUnchangedThroughCommandLineToArgvW) {
  for (const auto& argument : kArgumentCases) {
    std::wstring line = windows::commandLineFor({"C:\\Programs\\tool.exe", argument, "after"});
    int count = 0;
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    // Stops the test if the splitter rejects a line, before the null result is used.
    ASSERT_NE(split, nullptr);
    std::vector<std::string> parts;
    for (int i = 0; i < count; ++i) parts.push_back(utf8FromWide(split[i]));
    LocalFree(split);
    EXPECT_EQ(parts, (std::vector<std::string>{"C:\\Programs\\tool.exe", argument, "after"}))
        << utf8FromWide(line);
  }
}

TEST(CommandLine, ProgramPathWithSpacesStaysOneToken) {
  std::wstring line = windows::commandLineFor({"C:\\Program Files\\curl.exe", "-s"});
  // Only the program path holds a space, so only it is quoted; "-s" needs no quoting and stays
  // bare.
  EXPECT_EQ(line, L"\"C:\\Program Files\\curl.exe\" -s");
}

// The helper program sits beside the test program.
fs::path helperFolder() {
  wchar_t own[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  // The returned length builds the string without relying on the terminator; the parent folder is
  // where print_arguments sits.
  return fs::path(std::wstring(own, length)).parent_path();
}

class ProcessTest : public ::testing::Test {
 protected:
  // The helper folder goes first on PATH with ";" as separator; an unset PATH gives an empty tail.
  // The member restores PATH when each test ends.
  ProcessTest() : path_("PATH", utf8FromPath(helperFolder()) + ";" + environmentValue("PATH").value_or("")) {}

 private:
  ScopedEnvironment path_;
};

// The program name is followed by every argument case. Splitting standard output at NUL must give
// the cases back in order, and KUVELA_EXIT_CODE sets the exit status.
TEST_F(ProcessTest, AChildReceivesEveryArgumentExactlyAndItsExitCodeComesBack) {
  std::vector<std::string> argv{"print_arguments"};
  argv.insert(argv.end(), kArgumentCases.begin(), kArgumentCases.end());
  ScopedEnvironment exitCode("KUVELA_EXIT_CODE", "7");
  auto result = runProcess(argv, Capture::OutputAndError);
  ASSERT_TRUE(result.started) << result.startError;
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(splitAtNul(result.standardOutput), kArgumentCases);
}

TEST_F(ProcessTest, CapturesLargeErrorOutputWithoutDeadlock) {
  // 3 << 20 is 3145728 bytes on standard error, written before any standard output, so a parent
  // that read only standard output would leave the child stuck on the first write.
  ScopedEnvironment errorBytes("KUVELA_ERROR_BYTES", std::to_string(3 << 20));
  auto result = runProcess({"print_arguments", std::string(20000, 'o')}, Capture::OutputAndError);
  ASSERT_TRUE(result.started) << result.startError;
  EXPECT_EQ(result.standardError.size(), std::size_t{3} << 20);
  // The 20000-character argument also makes a long command line; it comes back followed by its NUL
  // terminator.
  EXPECT_EQ(result.standardOutput, std::string(20000, 'o') + '\0');
}

TEST_F(ProcessTest, MissingProgramsAndBatchFilesAreNotStarted) {
  TemporaryFolder folder;
  std::ofstream(folder.path() / "script.bat") << "@echo off\r\n";
  // This PATH replaces the fixture's for the loop, so it holds only the folder with the batch
  // file.
  ScopedEnvironment path("PATH", utf8FromPath(folder.path()));
  // A missing name, a batch file found on PATH and the same batch file by absolute path must all
  // be refused, both by runProcess and by startDetached.
  for (const std::string& name : {std::string("no-such-program"), std::string("script.bat"),
                                  utf8FromPath(folder.path() / "script.bat")}) {
    auto result = runProcess({name}, Capture::OutputAndError);
    EXPECT_FALSE(result.started) << name;
    EXPECT_FALSE(result.startError.empty()) << name;
    EXPECT_TRUE(startDetached({name}).has_value()) << name;
  }
}

TEST_F(ProcessTest, ProgramsAreFoundOnPathOnlyInAbsoluteFolders) {
  // The name is given without an extension; the match found is the .exe file.
  auto found = windows::findProgram("print_arguments");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename(), fs::path(L"print_arguments.exe"));
  // An absolute path to the program is found as it stands.
  EXPECT_TRUE(windows::findProgram(utf8FromPath(*found)));
  // With only relative entries on PATH, the lookup is expected to find nothing.
  ScopedEnvironment relative("PATH", ".;bin");
  EXPECT_FALSE(windows::findProgram("print_arguments"));
}

TEST_F(ProcessTest, DetachedChildRunsWithoutBeingWaitedFor) {
  TemporaryFolder folder;
  auto record = folder.path() / "arguments";
  // The child inherits this variable and writes its arguments into the record file.
  ScopedEnvironment recordFile("KUVELA_ARGUMENTS_FILE", utf8FromPath(record));
  ASSERT_EQ(startDetached({"print_arguments", "C:\\Users\\Awa\\Documents\\fiche été.pdf"}), std::nullopt);
  const std::vector<std::string> expected{"C:\\Users\\Awa\\Documents\\fiche été.pdf"};
  // The child may have made its record without having written it yet.
  for (int i = 0; i < 1500 && splitAtNul(readFile(record)) != expected; ++i) Sleep(20);
  EXPECT_EQ(splitAtNul(readFile(record)), expected);
}

TEST(AtomicWrite, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  TemporaryFolder folder;
  // The name carries a non-ASCII letter, so the write has to use the wide form of the path.
  auto target = folder.path() / pathFromUtf8("état.json");
  ASSERT_EQ(writeFileAtomically(target, "first"), std::nullopt);
  // The second write of 100000 bytes replaces the short first one.
  ASSERT_EQ(writeFileAtomically(target, std::string(100000, 'x')), std::nullopt);
  EXPECT_EQ(readFile(target), std::string(100000, 'x'));
  EXPECT_EQ(readWholeFile(target), std::string(100000, 'x'));
  // The only entry is the target under the wide form of its name: no temporary file is left and
  // the name was not mangled.
  EXPECT_EQ(folderEntries(folder.path()), std::vector<fs::path>{L"\u00e9tat.json"});
}

TEST(AtomicWrite, ReportsTheSystemErrorAndLeavesNothingBehind) {
  TemporaryFolder folder;
  // The parent folder is missing, so this default-access write fails with a non-empty message.
  auto failure = writeFileAtomically(folder.path() / "missing" / "file.txt", "x");
  ASSERT_TRUE(failure);
  EXPECT_FALSE(failure->empty());
  fs::create_directories(folder.path() / "a-folder");
  // Writing onto an existing folder fails and must leave the folder as the only entry.
  EXPECT_TRUE(writeFileAtomically(folder.path() / "a-folder", "x"));
  EXPECT_EQ(folderEntries(folder.path()), std::vector<fs::path>{"a-folder"});
  // readWholeFile gives nullopt both for a folder and for a path that does not exist.
  EXPECT_EQ(readWholeFile(folder.path() / "a-folder"), std::nullopt);
  EXPECT_EQ(readWholeFile(folder.path() / "absent"), std::nullopt);
}

TEST(CreateFolders, CreatesParentsAndRefusesAFileInTheWay) {
  TemporaryFolder folder;
  EXPECT_EQ(createFolders(folder.path() / "a" / "b" / "c"), std::nullopt);
  EXPECT_TRUE(fs::is_directory(folder.path() / "a" / "b" / "c"));
  std::ofstream(folder.path() / "file") << "x";
  // Here createFolders also fails on an existing regular file itself, not only on a path below it.
  EXPECT_TRUE(createFolders(folder.path() / "file"));
  EXPECT_TRUE(createFolders(folder.path() / "file" / "below"));
}

// An access list reduced to what the tests check: whether inheritance is blocked, the allow
// entries as SID text with their rights, and a count of every other entry type.
struct Dacl {
  bool isProtected = false;
  std::vector<std::pair<std::wstring, ACCESS_MASK>> allowed;  // SID text, rights
  int otherAces = 0;
};

Dacl daclOf(const fs::path& path) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  Dacl result;
  // GetNamedSecurityInfoW allocates one descriptor; the list pointer it returns points inside that
  // descriptor.
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    ADD_FAILURE() << "no security information for " << utf8FromPath(path);
    return result;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  // SE_DACL_PROTECTED set means the list does not take entries inherited from the parent.
  result.isProtected = (control & SE_DACL_PROTECTED) != 0;
  // The list pointer may be null, a descriptor with no list; the loop then adds nothing.
  for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
    void* ace = nullptr;
    GetAce(acl, i, &ace);
    auto* header = static_cast<ACE_HEADER*>(ace);
    // Deny entries and any other type are only counted, so the tests can demand there are none.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      ++result.otherAces;
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    wchar_t* sid = nullptr;
    // The SID of an allow entry starts at SidStart; the text form is allocated by the system and
    // freed just after being copied.
    ConvertSidToStringSidW(reinterpret_cast<PSID>(&allowed->SidStart), &sid);
    result.allowed.emplace_back(sid, allowed->Mask);
    LocalFree(sid);
  }
  // Freeing the descriptor also frees the list read from it, so this comes after the loop.
  LocalFree(descriptor);
  return result;
}

std::wstring currentUserSid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  // The first call, with no buffer, only reports the size needed; the second fills a buffer of
  // that size.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
  CloseHandle(token);
  wchar_t* text = nullptr;
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text);
  std::wstring sid(text);
  LocalFree(text);
  return sid;
}

// The owner-only rules of a state file and of the folders made for it.
fs::path writeOwnerOnlyStateFile(const TemporaryFolder& folder) {
  // The file sits two folders deep in the temporary folder; unlike the default-access writes, this
  // owner-only write is expected to create both folders.
  auto file = folder.path() / "KUVELA" / "state" / "wifi_state.json";
  EXPECT_EQ(writeFileAtomically(file, "{}", Access::OwnerOnly), std::nullopt);
  return file;
}

// Some systems keep no access list of a file's own: they derive one from
// Unix permission bits each time it is read, so no list ever reads back
// protected. Asked of the system directly, without the code under test: a
// protected list set on a plain new file, then read back.
bool keepsProtectedAccessLists(const TemporaryFolder& folder) {
  std::wstring probe = (folder.path() / "probe").wstring();
  std::ofstream(fs::path(probe)) << "x";
  // The SDDL text describes a protected list with one entry allowing the current user full file
  // access.
  std::wstring sddl = L"D:P(A;;FA;;;" + currentUserSid() + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    ADD_FAILURE() << "no descriptor for the probe";
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL acl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
  // PROTECTED_DACL_SECURITY_INFORMATION marks the list as not inheriting from the probe's folder.
  DWORD set = SetNamedSecurityInfoW(probe.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, acl, nullptr);
  // The list points into the descriptor, so the descriptor is freed only once
  // SetNamedSecurityInfoW has used it.
  LocalFree(descriptor);
  EXPECT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
  Dacl readBack = daclOf(probe);
  fs::remove(probe);
  // True only when the list reads back protected with exactly the one allow entry that was set.
  return readBack.isProtected && readBack.allowed.size() == 1;
}

TEST(OwnerOnly, FileAndNewFoldersGrantTheCurrentUserAloneWithNothingInherited) {
  TemporaryFolder folder;
  // Skips instead of failing where the system cannot show a protected list read back, as the probe
  // found.
  if (!keepsProtectedAccessLists(folder)) {
    GTEST_SKIP() << "this system does not keep a protected access list set on a file (it derives every "
                    "list from Unix permission bits), so the lists given at creation cannot be read back";
  }
  auto file = writeOwnerOnlyStateFile(folder);
  std::wstring user = currentUserSid();
  // The file and both folders made for it are checked the same way.
  for (const auto& path : {file, file.parent_path(), file.parent_path().parent_path()}) {
    Dacl dacl = daclOf(path);
    EXPECT_TRUE(dacl.isProtected) << utf8FromPath(path);
    ASSERT_EQ(dacl.allowed.size(), 1u) << utf8FromPath(path);
    EXPECT_EQ(dacl.allowed[0].first, user);
    // The mask may carry more bits, but must include all of FILE_ALL_ACCESS.
    EXPECT_EQ(dacl.allowed[0].second & FILE_ALL_ACCESS, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
    EXPECT_EQ(dacl.otherAces, 0);
  }
  // A shared file is left to the folder's inherited rules.
  ASSERT_EQ(writeFileAtomically(folder.path() / "document.pdf", "%PDF"), std::nullopt);
  // A default-access write leaves the list inheriting, so it must not read back protected.
  EXPECT_FALSE(daclOf(folder.path() / "document.pdf").isProtected);
}

// Where lists follow permission bits, what the state file and its folders
// allow still shows that they were made owner-only: besides the user, only
// the system account may be listed, never everyone or the machine's users.
TEST(OwnerOnly, FileAndNewFoldersAllowNobodyButTheUserAndTheSystem) {
  TemporaryFolder folder;
  auto file = writeOwnerOnlyStateFile(folder);
  const std::wstring user = currentUserSid();
  // The well-known SID of the system account.
  const std::wstring system = L"S-1-5-18";
  for (const auto& path : {file, file.parent_path(), file.parent_path().parent_path()}) {
    Dacl dacl = daclOf(path);
    ASSERT_FALSE(dacl.allowed.empty()) << utf8FromPath(path);
    bool userAllowed = false;
    for (const auto& [sid, rights] : dacl.allowed) {
      EXPECT_TRUE(sid == user || sid == system) << utf8FromPath(path) << ": " << utf8FromWide(sid);
      // The user's entry must include every bit of FILE_GENERIC_WRITE.
      userAllowed = userAllowed || (sid == user && (rights & FILE_GENERIC_WRITE) == FILE_GENERIC_WRITE);
    }
    EXPECT_TRUE(userAllowed) << utf8FromPath(path);
  }
}

TEST(Digest, Sha256OfKnownVectors) {
  struct Case {
    std::string input;
    std::string hex;
  };
  // Known digests: empty input, a short text, a 56-byte text that pushes padding into a second
  // block, and a million bytes.
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // A failure prints the input size, not the million-byte input.
  for (const auto& c : cases) EXPECT_EQ(sha256Hex(c.input), c.hex) << c.input.size();
}

TEST(Digest, ConstantTimeComparison) {
  EXPECT_TRUE(sameBytesInConstantTime("", ""));
  EXPECT_TRUE(sameBytesInConstantTime("abc", "abc"));
  EXPECT_FALSE(sameBytesInConstantTime("abc", "abd"));
  // Inputs of different lengths compare unequal.
  EXPECT_FALSE(sameBytesInConstantTime("abc", "ab"));
  // The explicit length keeps the embedded NUL, so the byte after it is compared too.
  EXPECT_FALSE(sameBytesInConstantTime(std::string("a\0b", 3), std::string("a\0c", 3)));
}

TEST(Random, GivesFreshLowerCaseHex) {
  // randomHex(n) yields 2n characters, so 32 gives 64.
  std::string a = randomHex(32);
  std::string b = randomHex(32);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST(BaseFolders, DataFollowsLocalAppDataAndDocumentsTheKnownFolder) {
  TemporaryFolder folder;
  {
    // An absolute LOCALAPPDATA is returned as the data folder verbatim.
    ScopedEnvironment data("LOCALAPPDATA", utf8FromPath(folder.path()));
    EXPECT_EQ(dataFolder(), folder.path());
  }
  // Unset, empty and relative values give nullopt; there is no fallback as there is under HOME on
  // POSIX.
  for (const auto& value : {std::optional<std::string>(), std::optional<std::string>(""),
                            std::optional<std::string>("relative\\folder")}) {
    ScopedEnvironment data("LOCALAPPDATA", value);
    EXPECT_EQ(dataFolder(), std::nullopt) << value.value_or("(unset)");
  }
  auto documents = documentsFolder();
  ASSERT_TRUE(documents);
  EXPECT_TRUE(documents->is_absolute());
  ScopedEnvironment temporary("TMP", utf8FromPath(folder.path()));
  // Both sides are normalized and given a trailing separator by appending "", so a temporary path
  // that ends in a backslash still compares equal.
  EXPECT_EQ(fs::path(temporaryFolder()).lexically_normal() / "", folder.path().lexically_normal() / "");
}

TEST(BaseFolders, EnvironmentValuesAndPathsAreUtf8) {
  const std::string text = "Centre Santé Espoir 😀";
  ScopedEnvironment variable("KUVELA_TEST_TEXT", text);
  EXPECT_EQ(environmentValue("KUVELA_TEST_TEXT"), text);
  // Removed while the scoped object is alive; its destructor still restores the earlier state.
  unsetEnvironment("KUVELA_TEST_TEXT");
  EXPECT_EQ(environmentValue("KUVELA_TEST_TEXT"), std::nullopt);
  // The native path is the UTF-16 form of the same text, including the character outside the basic
  // plane.
  EXPECT_EQ(pathFromUtf8(text).native(), L"Centre Sant\u00e9 Espoir \U0001F600");
  EXPECT_EQ(utf8FromPath(pathFromUtf8(text)), text);
}

TEST(Installer, IsAProgramWithTheProgramHeader) {
  EXPECT_EQ(installerFormat().extension, ".exe");
  EXPECT_TRUE(hasInstallerHeader("MZ\x90\x00"));
  // Empty input, a single byte, the two bytes reversed and another format's header are all
  // rejected.
  for (std::string_view bytes : {"", "M", "ZM", "!<arch>\ndebian-binary"}) EXPECT_FALSE(hasInstallerHeader(bytes));
}

TEST(Threads, RunsWorkOnALargeStackAndWaits) {
  std::atomic<std::size_t> used{0};
  // 8u << 20 asks for an 8 MiB stack to hold the 4 MiB array, more than a default Windows thread
  // stack holds.
  auto failure = runOnThreadWithStack(8u << 20, [&] {
    // volatile and the write to the last element keep the array from being optimized away, so the
    // stack really is used.
    std::array<volatile char, 4u << 20> big{};
    big[big.size() - 1] = 1;
    used = big.size();
  });
  // Success is nullopt; used is checked after the call, so the work has already finished.
  EXPECT_EQ(failure, std::nullopt);
  EXPECT_EQ(used, std::size_t{4} << 20);
}

// A plain Winsock client, independent of the layer under test.
SOCKET connectClient(std::uint16_t port) {
  // A blocking connect to loopback; on failure the socket is closed and INVALID_SOCKET returned.
  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    closesocket(client);
    return INVALID_SOCKET;
  }
  return client;
}

TEST(Sockets, ListenerAcceptsExchangesAndWakesAWaitingReader) {
  // Port 0 lets the system choose a free port, read back through localPort.
  auto listening = listenTcp(0);
  ASSERT_TRUE(listening.socket.valid()) << listening.error;
  std::string error;
  ASSERT_TRUE(makeNonBlocking(listening.socket, error)) << error;
  auto port = localPort(listening.socket, error);
  ASSERT_TRUE(port) << error;

  // With nobody connecting, a 50 ms wait gives neither a connection nor a failure.
  auto nothing = acceptConnection(listening.socket, 50);
  EXPECT_FALSE(nothing.connection.valid());
  EXPECT_FALSE(nothing.failed);

  SOCKET client = connectClient(*port);
  ASSERT_NE(client, INVALID_SOCKET);
  auto accepted = acceptConnection(listening.socket, 5000);
  ASSERT_TRUE(accepted.connection.valid());
  EXPECT_EQ(accepted.connection.peerAddress(), "127.0.0.1");

  send(client, "GET /", 5, 0);
  std::array<char, 16> buffer{};
  std::size_t got = accepted.connection.receive(buffer.data(), buffer.size(), 5000);
  EXPECT_EQ(std::string(buffer.data(), got), "GET /");

  // More than the socket buffers hold: sendAll must wait for room.
  std::string big(4 << 20, 'z');
  std::string received;
  // The client must be read at the same time, or sendAll could never finish; the loop ends on a
  // full count, on end of stream or on an error.
  std::thread reader([&] {
    std::array<char, 65536> chunk{};
    int count;
    while (received.size() < big.size() && (count = recv(client, chunk.data(), chunk.size(), 0)) > 0) {
      received.append(chunk.data(), static_cast<std::size_t>(count));
    }
  });
  accepted.connection.sendAll(big, 5000);
  reader.join();
  EXPECT_EQ(received.size(), big.size());

  // got is reused: this receive blocks, and shutdownBoth from the main thread must wake it with 0
  // well before its 10 second limit.
  std::thread waiter([&] { got = accepted.connection.receive(buffer.data(), buffer.size(), 10000); });
  // Gives the waiter time to enter receive before the shutdown.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  accepted.connection.shutdownBoth();
  waiter.join();
  EXPECT_EQ(got, 0u);
  closesocket(client);
}

TEST(Sockets, APortInUseIsRefusedWithTheSystemText) {
  auto first = listenTcp(0);
  ASSERT_TRUE(first.socket.valid()) << first.error;
  std::string error;
  auto port = localPort(first.socket, error);
  ASSERT_TRUE(port);
  // The port chosen for the first listener is still held, so a second listener on it fails with
  // system text.
  auto second = listenTcp(*port);
  EXPECT_FALSE(second.socket.valid());
  EXPECT_FALSE(second.error.empty());
}

TEST(Sockets, OutgoingAddressTowardsLoopbackIsLoopback) {
  // Asking for the local address used towards loopback must give the loopback address.
  EXPECT_EQ(outgoingAddressTowards("127.0.0.1", 9), "127.0.0.1");
}

}  // namespace
}  // namespace kuvela::platform
