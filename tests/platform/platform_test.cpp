/*
 * Exercises the POSIX platform layer against the real system: UTF-8 repair and measurement, base
 * folders taken from environment variables, atomic file writes, folder creation, and starting
 * child processes. Tests that touch the system build their own surroundings from the testing
 * helpers: a real temporary folder removed afterwards, environment variables changed for one scope
 * and restored on exit, and fake shell programs or an empty folder put first on PATH. The helpers
 * change the environment of the whole process, so they are nested by scope, and the reverse order
 * of destruction puts each earlier value back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/test_support.hpp"
#include "platform/text.hpp"

namespace kuvela::platform {
namespace {

using kuvela::testing::EmptyPath;
using kuvela::testing::FakeProgram;
using kuvela::testing::readFile;
using kuvela::testing::ScopedEnvironment;
using kuvela::testing::TemporaryFolder;

TEST(ValidUtf8, ReplacesEachInvalidSequenceAndKeepsValidText) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Every invalid input below is replaced by one copy of this sequence per byte, so the expected
  // count equals the length of the bad part: two for the overlong pair, three for the surrogate,
  // four above the range.
  const std::string replacement = "\xEF\xBF\xBD";
  // Literals such as "a\xFF" "b" are split because a hex escape takes every following hex digit,
  // so "\xFFb" would be read as a single escape.
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + replacement + "b"},
      {"\xC3", replacement},                                                        // truncated sequence
      {"\xC0\xAF", replacement + replacement},                                      // overlong
      {"\xED\xA0\x80", replacement + replacement + replacement},                    // surrogate
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // above U+10FFFF
  };
  // The raw input is streamed after a failure so the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(toValidUtf8(c.input), c.expected) << c.input;
}

// A complete valid sequence gives its length; otherwise the result is minus the number of leading
// bytes that still formed a valid beginning. For example, lead plus one continuation followed by
// "A" gives -2, while a lead byte that is itself invalid gives -1.
TEST(Utf8SequenceLength, GivesTheWholeSequenceOrTheValidBeginningNegated) {
  struct Case {
    std::string input;
    int expected;
  };
  const Case cases[] = {
      {"a", 1},
      {"\xC3\xA9", 2},
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4},
      {"\xC3", -1},      // truncated after the lead byte
      {"\xE2\x82", -2},  // truncated after one continuation
      {"\xE2\x82"
       "A",
       -2},                      // broken after one continuation
      {"\xF0\x9F\x98", -3},      // truncated before the last byte
      {"\xC0\xAF", -1},          // overlong lead
      {"\xED\xA0\x80", -1},      // surrogate
      {"\xF4\x90\x80\x80", -1},  // above U+10FFFF
      {"\x80", -1},              // stray continuation
  };
  // Every case is measured from offset 0, the start of the input.
  for (const auto& c : cases) EXPECT_EQ(utf8SequenceLength(c.input, 0), c.expected) << c.input;
}

TEST(BaseFolders, FollowTheEnvironment) {
  // HOME stays set for the whole test; each inner block sets and restores its own variables, so
  // the blocks do not see each other's values.
  ScopedEnvironment home("HOME", "/home/infirmiere");
  {
    // With both overrides unset, the folders are derived under HOME.
    ScopedEnvironment documents("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnvironment data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(documentsFolder(), std::filesystem::path("/home/infirmiere/Documents"));
    EXPECT_EQ(dataFolder(), std::filesystem::path("/home/infirmiere/.local/share"));
  }
  {
    // Absolute override values are returned verbatim.
    ScopedEnvironment documents("XDG_DOCUMENTS_DIR", "/srv/docs");
    ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(documentsFolder(), std::filesystem::path("/srv/docs"));
    EXPECT_EQ(dataFolder(), std::filesystem::path("/srv/data"));
  }
  {
    // Empty or relative values count as unset.
    ScopedEnvironment documents("XDG_DOCUMENTS_DIR", "");
    ScopedEnvironment data("XDG_DATA_HOME", "relatif/data");
    EXPECT_EQ(documentsFolder(), std::filesystem::path("/home/infirmiere/Documents"));
    EXPECT_EQ(dataFolder(), std::filesystem::path("/home/infirmiere/.local/share"));
  }
  {
    // With HOME and both overrides unset, no folder can be derived, so both calls give nullopt
    // instead of a relative path.
    ScopedEnvironment noHome("HOME", std::nullopt);
    ScopedEnvironment documents("XDG_DOCUMENTS_DIR", std::nullopt);
    ScopedEnvironment data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(documentsFolder(), std::nullopt);
    EXPECT_EQ(dataFolder(), std::nullopt);
  }
  {
    // Unset TMPDIR falls back to /tmp. The second object for the same name is destroyed first and
    // restores the unset state; the first then restores the original value.
    ScopedEnvironment tmp("TMPDIR", std::nullopt);
    EXPECT_EQ(temporaryFolder(), std::filesystem::path("/tmp"));
    ScopedEnvironment other("TMPDIR", "/var/tmp");
    EXPECT_EQ(temporaryFolder(), std::filesystem::path("/var/tmp"));
  }
}

TEST(AtomicWrite, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  TemporaryFolder folder;
  auto target = folder.path() / "rapport.pdf";
  ASSERT_EQ(writeFileAtomically(target, "premier"), std::nullopt);
  // The length is passed explicitly because the char-pointer constructor would stop at the
  // embedded NUL; the read-back proves the binary content survives whole.
  ASSERT_EQ(writeFileAtomically(target, std::string("second\0binaire", 14)), std::nullopt);
  EXPECT_EQ(readFile(target), std::string("second\0binaire", 14));
  // Exactly one entry means the replacement left no temporary file beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(AtomicWrite, ReportsTheSystemErrorAndLeavesNothingBehind) {
  TemporaryFolder folder;
  auto target = folder.path() / "dossier";
  // A directory occupies the target name, so the write has to fail.
  std::filesystem::create_directory(target);
  auto error = writeFileAtomically(target, "contenu");
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->empty());
  // The failure must leave the existing directory in place and add nothing beside it.
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);

  // The parent folder does not exist, and this write does not create it, so it reports an error.
  auto missing = writeFileAtomically(folder.path() / "absent" / "x.txt", "contenu");
  EXPECT_TRUE(missing.has_value());
}

TEST(CreateFolders, CreatesParentsAndRefusesAFileInTheWay) {
  TemporaryFolder folder;
  EXPECT_EQ(createFolders(folder.path() / "a" / "b" / "c"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "a" / "b" / "c"));
  // A regular file now stands where a folder is needed.
  kuvela::testing::writeFile(folder.path() / "fichier", "x");
  EXPECT_TRUE(createFolders(folder.path() / "fichier" / "sous").has_value());
}

TEST(RunProcess, PassesArgumentsUntouchedAndCapturesBothStreams) {
  FakeProgram tool("outil", "sortie\n", "erreur\n", 7);
  // Spaces, shell substitution, quotes and an empty string must reach the program exactly, which
  // shows no shell reinterprets them. The fake program exits with 7 and records only "$@", so the
  // expected list omits the program name.
  auto result = runProcess({"outil", "a b", "$(id)", "'; rm -rf /'", ""}, Capture::OutputAndError);
  ASSERT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 7);
  EXPECT_EQ(result.standardOutput, "sortie\n");
  EXPECT_EQ(result.standardError, "erreur\n");
  EXPECT_EQ(tool.arguments(), (std::vector<std::string>{"a b", "$(id)", "'; rm -rf /'", ""}));
}

TEST(RunProcess, CapturesLargeOutputOnBothStreamsWithoutDeadlock) {
  // 300000 bytes on each stream is more than a pipe usually buffers, so reading one stream to the
  // end before the other would leave the child blocked on the second.
  std::string big(300000, 'x');
  FakeProgram tool("bavard", big, big, 0);
  auto result = runProcess({"bavard"}, Capture::OutputAndError);
  EXPECT_EQ(result.standardOutput.size(), big.size());
  EXPECT_EQ(result.standardError.size(), big.size());
}

TEST(RunProcess, ReportsAMissingProgram) {
  // PATH now points only at an empty folder, so the lookup fails and the start error is the system
  // text for ENOENT.
  EmptyPath nothing;
  auto result = runProcess({"introuvable"}, Capture::OutputAndError);
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.startError, std::strerror(ENOENT));
}

TEST(StartDetached, StartsWithoutWaitingAndReportsAMissingProgram) {
  FakeProgram opener("ouvreur");
  EXPECT_EQ(startDetached({"ouvreur", "/chemin/avec espace.pdf"}), std::nullopt);
  // startDetached does not wait, so the record is polled for; the fake program writes it under a
  // partial name and moves it, so polling never sees half of it.
  EXPECT_EQ(opener.awaitArguments(), (std::vector<std::string>{"/chemin/avec espace.pdf"}));
  // The fake program still exists, but no longer on PATH, so the second start reports ENOENT.
  EmptyPath nothing;
  EXPECT_EQ(startDetached({"ouvreur"}), std::optional<std::string>(std::strerror(ENOENT)));
}

}  // namespace
}  // namespace kuvela::platform
