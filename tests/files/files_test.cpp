/*
 * Tests the one-shot file helpers: name cleaning, lenient Base64 decoding, the link and
 * document-type filters, saving a whole file, and handing a link or a saved file to the desktop
 * opener. SaveTest points HOME and TMPDIR into a temporary folder and unsets the XDG variables, so
 * each saved path can be predicted. FakeProgram takes the place of xdg-open and reports the
 * arguments it was started with. EmptyPath is used where no opener should be found. The last test
 * reaches the save command through the command table.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "files/base64.hpp"
#include "files/file_commands.hpp"
#include "files/safe_file_name.hpp"
#include "host/command_registry.hpp"
#include "platform/test_support.hpp"

namespace kuvela::files {
namespace {

using kuvela::testing::FakeProgram;
using kuvela::testing::readFile;
using kuvela::testing::ScopedEnvironment;
using kuvela::testing::TemporaryFolder;

// Both slash kinds and the characters in ":*?\"<>|", tabs and newlines become '_'. Each non-ASCII
// character becomes one '_', counted by character rather than by byte. Spaces are then trimmed
// from the ends, then dots. For example, "..\\..\\rapport.pdf" becomes ".._.._rapport.pdf", and
// dropping the two leading dots gives "_.._rapport.pdf". ". espace ." keeps its inner spaces
// because only the dots were at the ends. A name left empty takes the fallback.
TEST(SafeFileName, KeepsEveryNameInsideItsFolder) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"rapport.pdf", "rapport.pdf"},
      {"..\\..\\rapport.pdf", "_.._rapport.pdf"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"/etc/passwd", "_etc_passwd"},
      {"\xC3\x89tat des stocks.pdf", "_tat des stocks.pdf"},  // one character, two bytes: one '_'
      {"re\xCC\x81sume\xCC\x81.pdf", "re_sume_.pdf"},         // combining accent is its own character
      {"photo \xF0\x9F\x98\x80.png", "photo _.png"},
      {"a:b*c?\"<>|.txt", "a_b_c_____.txt"},
      {"ligne\nsuivante\t.csv", "ligne_suivante_.csv"},
      {"   Inner  Spaces Kept   ", "Inner  Spaces Kept"},
      {"..cache..", "cache"},
      {". espace .", " espace "},
      {"   ", "document-kuvela.pdf"},
      {"...", "document-kuvela.pdf"},
      {"", "document-kuvela.pdf"},
      {"..", "document-kuvela.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(safeFileName(c.input, "document-kuvela.pdf"), c.expected) << c.input;
}

TEST(Base64, DecodesLenientlyAndRefusesForeignCharacters) {
  struct Case {
    std::string input;
    std::optional<std::string> expected;
  };
  // Whitespace anywhere is skipped, and decoding stops at the first '='. Missing padding is
  // allowed, and a final group of only six bits yields no byte. Any other character before the '='
  // makes the whole decode fail.
  const Case cases[] = {
      {"QUJD", "ABC"},
      {"QUJD=", "ABC"},
      {"QUJD=*** anything after", "ABC"},
      {"QUI=", "AB"},
      {"QUI", "AB"},
      {"QQ", "A"},
      {"Q", ""},  // six bits make no byte
      {"", ""},
      {" Q U\tJ\nD\r\f", "ABC"},
      {"QUJD*", std::nullopt},
      {"QUJD-_", std::nullopt},  // URL-safe alphabet is not accepted
      {"QU\xC3\xA9", std::nullopt},
      {"+/+/", std::string("\xFB\xFF\xBF", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeBase64(c.input), c.expected) << c.input;

  // A long binary content wrapped every 76 characters, as mail encoders do;
  // the reference encoding comes from OpenSSL.
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 7) % 256);
  // Four output characters per three input bytes, rounded up, plus one for the NUL that
  // EVP_EncodeBlock writes: 3000 bytes need 4000 + 1.
  std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int length =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // The returned length excludes that NUL, so resizing drops it.
  encoded.resize(static_cast<std::size_t>(length));
  std::string wrapped;
  // Line breaks are added after every 76 characters, including after the last, shorter line. The
  // decoder must therefore skip CRLF pairs throughout and at the end.
  for (std::size_t i = 0; i < encoded.size(); i += 76) wrapped += encoded.substr(i, 76) + "\r\n";
  EXPECT_EQ(decodeBase64(wrapped), bytes);
}

TEST(PermittedLinks, OnlyTheExactClickToChatPrefix) {
  struct Case {
    std::string url;
    bool permitted;
  };
  // The match is exact and case-sensitive, and the host must be followed at once by '/'. A longer
  // host, an '@' after the host, a missing slash, a leading space or another scheme all fail.
  const Case cases[] = {
      {"https://wa.me/242060000000?text=Bonjour", true},
      {"https://wa.me/", true},
      {"HTTPS://wa.me/242060000000", false},
      {"https://WA.ME/242060000000", false},
      {"http://wa.me/242060000000", false},
      {"https://wa.me.evil.example/", false},
      {"https://wa.me@evil.example/", false},
      {"https://wa.me", false},
      {" https://wa.me/242", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPermittedLink(c.url), c.permitted) << c.url;
}

TEST(OpenableDocuments, OnlyTheTypesTheApplicationWrites) {
  // The extension test ignores case, as "a.PDF" shows.
  for (const char* name :
       {"a.pdf", "a.PDF", "a.csv", "a.json", "b.kuvela.json", "a.txt", "a.html", "a.png", "a.jpg"}) {
    EXPECT_TRUE(isOpenableDocument(name)) << name;
  }
  // Only the last extension counts, so "a.pdf.sh" is refused. "a.htm" is refused too, so only the
  // exact listed extensions pass.
  for (const char* name : {"a.exe", "a.sh", "a.desktop", "a.jar", "a", "a.pdf.sh", "a.htm"}) {
    EXPECT_FALSE(isOpenableDocument(name)) << name;
  }
}

// A profile whose folders all live in a temporary folder.
class SaveTest : public ::testing::Test {
 protected:
  TemporaryFolder root;
  ScopedEnvironment home{"HOME", (root.path() / "home").string()};
  ScopedEnvironment documents{"XDG_DOCUMENTS_DIR", std::nullopt};
  ScopedEnvironment data{"XDG_DATA_HOME", std::nullopt};
  // TMPDIR is the last base folder tried. SetUp creates it because the tests do not create it
  // themselves.
  ScopedEnvironment tmp{"TMPDIR", (root.path() / "tmp").string()};
  std::filesystem::path documentsFolder() const { return root.path() / "home" / "Documents"; }
  void SetUp() override { std::filesystem::create_directories(root.path() / "tmp"); }
};

TEST_F(SaveTest, WritesIntoTheApplicationFolderOfTheDocuments) {
  // Fields are folder, file name, Base64 content and whether to open afterwards.
  auto outcome = saveLocalFile({"Kuvela Centre Soins Pro", "..\\..\\rapport.pdf", "QUJD", false});
  auto expected = documentsFolder() / "Kuvela Centre Soins Pro" / "_.._rapport.pdf";
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value, expected.string());
  EXPECT_EQ(readFile(expected), "ABC");
}

TEST_F(SaveTest, FallsBackOnDefaultNamesAndFolders) {
  // The folder is a single three-byte character, which becomes one '_'. The dot-only name takes
  // the default name.
  auto outcome = saveLocalFile({"\xE2\x80\x94", "...", "QUJD", false});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.value, (documentsFolder() / "_" / "document-kuvela.pdf").string());
  // A folder made only of spaces trims to empty and takes the default folder.
  outcome = saveLocalFile({"  ", "   ", "QUJD", false});
  EXPECT_EQ(outcome.value, (documentsFolder() / "KUVELA" / "document-kuvela.pdf").string());
}

// The base folder is XDG_DOCUMENTS_DIR when set, otherwise HOME/Documents, otherwise XDG_DATA_HOME
// directly with no Documents level, otherwise TMPDIR.
TEST_F(SaveTest, ChoosesTheBaseFolderFromTheEnvironment) {
  {
    ScopedEnvironment xdg("XDG_DOCUMENTS_DIR", (root.path() / "mes documents").string());
    EXPECT_EQ(saveLocalFile({"App", "a.txt", "", false}).value,
              (root.path() / "mes documents" / "App" / "a.txt").string());
  }
  {
    ScopedEnvironment noHome("HOME", std::nullopt);
    ScopedEnvironment xdgData("XDG_DATA_HOME", (root.path() / "data").string());
    EXPECT_EQ(saveLocalFile({"App", "a.txt", "", false}).value,
              (root.path() / "data" / "App" / "a.txt").string());
  }
  {
    ScopedEnvironment noHome("HOME", std::nullopt);
    EXPECT_EQ(saveLocalFile({"App", "a.txt", "", false}).value,
              (root.path() / "tmp" / "App" / "a.txt").string());
  }
}

TEST_F(SaveTest, SavingTwiceKeepsTheLastContentUnderTheSamePath) {
  auto first = saveLocalFile({"App", "export.csv", "cHJlbWllcg==", false});
  auto second = saveLocalFile({"App", "export.csv", "c2Vjb25k", false});
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_EQ(first.value, second.value);
  EXPECT_EQ(readFile(second.value.get<std::string>()), "second");
  // The second save overwrote the first instead of adding a numbered copy.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documentsFolder() / "App"), {}), 1);
}

TEST_F(SaveTest, NamesUpToTheSystemsLengthLimitAreSaved) {
  for (std::size_t length : {220, 250, 255}) {
    // The length includes ".csv", so the longest name is 255 bytes in total.
    std::string name = std::string(length - 4, 'r') + ".csv";
    auto saved = saveLocalFile({"App", name, "QUJD", false});
    ASSERT_TRUE(saved.ok) << length << ": " << saved.error;
    EXPECT_EQ(readFile(documentsFolder() / "App" / name), "ABC");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documentsFolder() / "App"), {}), 3);
}

TEST_F(SaveTest, InvalidBase64CreatesNothing) {
  auto outcome = saveLocalFile({"App", "a.pdf", "QUJD*", false});
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, "Caractère base64 invalide");
  // Decoding happens before any folder is created, so not even home appears.
  EXPECT_FALSE(std::filesystem::exists(root.path() / "home"));
}

TEST_F(SaveTest, ReportsFolderAndWriteFailuresWithTheSystemText) {
  std::filesystem::create_directories(documentsFolder());
  kuvela::testing::writeFile(documentsFolder() / "Bloque", "un fichier, pas un dossier");
  auto folderFailure = saveLocalFile({"Bloque", "a.pdf", "QUJD", false});
  EXPECT_FALSE(folderFailure.ok);
  EXPECT_TRUE(folderFailure.error.starts_with("Création dossier impossible : ")) << folderFailure.error;

  std::filesystem::create_directories(documentsFolder() / "App" / "occupe.pdf");
  auto writeFailure = saveLocalFile({"App", "occupe.pdf", "QUJD", false});
  EXPECT_FALSE(writeFailure.ok);
  EXPECT_TRUE(writeFailure.error.starts_with("Écriture fichier impossible : ")) << writeFailure.error;
}

TEST_F(SaveTest, OpensAfterSavingOnlyDocumentTypes) {
  FakeProgram opener("xdg-open");
  auto saved = saveLocalFile({"App", "rapport.pdf", "QUJD", true});
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(opener.awaitArguments(), (std::vector<std::string>{saved.value.get<std::string>()}));

  FakeProgram secondOpener("xdg-open");
  // The script is still written. It is only the opener that is skipped for a type outside the
  // document list.
  auto script = saveLocalFile({"App", "lanceur.sh", "QUJD", true});
  ASSERT_TRUE(script.ok);
  EXPECT_TRUE(std::filesystem::exists(script.value.get<std::string>()));
  // Waiting half a second gives a wrongly started opener time to show up.
  EXPECT_EQ(secondOpener.awaitArguments(std::chrono::milliseconds(500)), std::nullopt);
}

TEST_F(SaveTest, AFailureToOpenStillAnswersThePath) {
  kuvela::testing::EmptyPath nothing;
  // With no opener available, the save still reports success and its path.
  auto saved = saveLocalFile({"App", "rapport.pdf", "QUJD", true});
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(readFile(saved.value.get<std::string>()), "ABC");
}

TEST(OpenExternalLink, OpensPermittedLinksAsOneArgument) {
  FakeProgram opener("xdg-open");
  // Spaces, '&', ';' and "$(...)" must reach the opener unchanged as its single argument.
  auto url = std::string("https://wa.me/242060000000?text=Bonjour%20%26%20merci;$(id)");
  auto outcome = openExternalLink(url);
  ASSERT_TRUE(outcome.ok) << outcome.error;
  // A successful open answers a null value.
  EXPECT_TRUE(outcome.value.is_null());
  EXPECT_EQ(opener.awaitArguments(), (std::vector<std::string>{url}));
}

TEST(OpenExternalLink, RefusesOtherLinksWithoutStartingAnything) {
  FakeProgram opener("xdg-open");
  auto outcome = openExternalLink("HTTPS://wa.me/242060000000");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error,
            "Lien refusé : seule l'ouverture de WhatsApp à la demande de l'utilisateur est autorisée.");
  EXPECT_EQ(opener.awaitArguments(std::chrono::milliseconds(300)), std::nullopt);
}

TEST(OpenExternalLink, ReportsAMissingOpener) {
  kuvela::testing::EmptyPath nothing;
  auto outcome = openExternalLink("https://wa.me/242060000000");
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.error.starts_with("Ouverture externe impossible : ")) << outcome.error;
}

TEST(FileCommands, ArriveThroughTheCommandTable) {
  TemporaryFolder root;
  // HOME is root itself here, so the Documents folder is root/Documents.
  ScopedEnvironment home("HOME", root.path().string());
  ScopedEnvironment documents("XDG_DOCUMENTS_DIR", std::nullopt);
  auto table = host::buildCommandTable();
  auto saved = table->invoke("enregistrer_fichier_local", {{"dossierApp", "Kuvela Centre Soins Pro"},
                                                           {"nomFichier", "a.txt"},
                                                           {"contenuBase64", "QUJD"},
                                                           {"ouvrirApres", false}});
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(readFile(saved.value.get<std::string>()), "ABC");
  auto refused = table->invoke(
      "enregistrer_fichier_local",
      {{"dossierApp", "A"}, {"nomFichier", "a.txt"}, {"contenuBase64", "QUJD"}, {"ouvrirApres", "oui"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(std::filesystem::exists(root.path() / "Documents" / "A"));
}

}  // namespace
}  // namespace kuvela::files
