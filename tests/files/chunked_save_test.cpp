/*
 * Checks ChunkedSaves, which builds one file from numbered pieces. begin hands out a token, append
 * accepts pieces only in order from 0, and finish moves the temporary file onto the target name,
 * while abort or destroying the object removes that file. Every test runs in a temporary home with
 * XDG_DOCUMENTS_DIR unset, so folder "App" resolves to home/Documents/App. The last tests reach
 * the same saves through the command table and through receivePieceUpload, which takes raw pieces
 * by an HTTP-like method and path. They show that both routes share one numbering and the same
 * refusals.
 */
#include <gtest/gtest.h>

#include "files/chunked_save.hpp"
#include "host/command_registry.hpp"
#include "platform/test_support.hpp"

namespace kuvela::files {
namespace {

using kuvela::testing::readFile;
using kuvela::testing::ScopedEnvironment;
using kuvela::testing::TemporaryFolder;

class ChunkedSaveTest : public ::testing::Test {
 protected:
  // Declared first because members are built in declaration order: home must point inside a folder
  // that already exists.
  TemporaryFolder root;
  ScopedEnvironment home{"HOME", (root.path() / "home").string()};
  // Unset so that the base folder falls back to HOME/Documents.
  ScopedEnvironment documents{"XDG_DOCUMENTS_DIR", std::nullopt};
  // Declared last, so it is destroyed before root. Any temporary files it still holds are then
  // removed while their folder still exists.
  ChunkedSaves saves;

  std::filesystem::path folder() const { return root.path() / "home" / "Documents" / "App"; }
  // Returns 0 when the folder has not been created yet, rather than letting directory_iterator
  // throw. The count includes temporary files, which is how the tests see them.
  std::size_t filesInFolder() const {
    std::error_code error;
    if (!std::filesystem::is_directory(folder(), error)) return 0;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder()), {}));
  }
  // A failed begin is recorded without stopping the test. The empty token it returns is later
  // refused by append as an unknown save.
  std::string begin(const std::string& name) {
    auto begun = saves.begin("App", name);
    EXPECT_TRUE(begun.ok) << begun.error;
    return begun.ok ? begun.value.get<std::string>() : std::string();
  }
};

TEST_F(ChunkedSaveTest, PiecesInOrderBecomeOneFileOnlyAtFinish) {
  auto token = begin("sauvegarde.kuvela.json");
  // The upload test further down accepts 32 lowercase letters as a token shape and refuses 32
  // uppercase ones.
  EXPECT_EQ(token.size(), 32u);
  // "Un " "fichier " "en morceaux"
  for (auto [index, piece] : {std::pair{0, "VW4g"}, std::pair{1, "ZmljaGllciA="}, std::pair{2, "ZW4gbW9yY2VhdXg="}}) {
    auto appended = saves.append(token, index, piece);
    ASSERT_TRUE(appended.ok) << appended.error;
    // The target name must not appear while pieces are still arriving.
    EXPECT_FALSE(std::filesystem::exists(folder() / "sauvegarde.kuvela.json"));
  }
  EXPECT_EQ(filesInFolder(), 1u);  // the temporary file, under another name
  auto finished = saves.finish(token, false);
  ASSERT_TRUE(finished.ok) << finished.error;
  EXPECT_EQ(finished.value, (folder() / "sauvegarde.kuvela.json").string());
  EXPECT_EQ(readFile(folder() / "sauvegarde.kuvela.json"), "Un fichier en morceaux");
  // After the move only the target remains, so the temporary file was renamed rather than copied.
  EXPECT_EQ(filesInFolder(), 1u);
  // finish removes the entry, so no save is left open.
  EXPECT_EQ(saves.openSaves(), 0u);
  EXPECT_FALSE(saves.finish(token, false).ok);  // a token serves once
}

// The earlier file stays untouched until finish and is then replaced in one step, not appended to.
TEST_F(ChunkedSaveTest, FinishingReplacesAnEarlierFileWhole) {
  std::filesystem::create_directories(folder());
  kuvela::testing::writeFile(folder() / "export.json", "ancien contenu");
  auto token = begin("export.json");
  ASSERT_TRUE(saves.append(token, 0, "bm91dmVhdQ==").ok);
  EXPECT_EQ(readFile(folder() / "export.json"), "ancien contenu");
  ASSERT_TRUE(saves.finish(token, false).ok);
  EXPECT_EQ(readFile(folder() / "export.json"), "nouveau");
}

TEST_F(ChunkedSaveTest, RefusesWhatDoesNotFollow) {
  auto token = begin("a.json");
  struct Case {
    std::string token;
    std::int64_t index;
    std::string base64;
    std::string error;
  };
  // The first token is well formed but was never handed out. Both index errors report 0, the index
  // the save is waiting for.
  const Case cases[] = {
      {"0123456789abcdef0123456789abcdef", 0, "QUJD", "Enregistrement inconnu ou déjà terminé"},
      {"", 0, "QUJD", "Enregistrement inconnu ou déjà terminé"},
      {token, 1, "QUJD", "Morceau 1 reçu à la place du morceau 0"},
      {token, -1, "QUJD", "Morceau -1 reçu à la place du morceau 0"},
      {token, 0, "QUJD*", "Caractère base64 invalide"},
  };
  for (const auto& c : cases) {
    auto outcome = saves.append(c.token, c.index, c.base64);
    EXPECT_FALSE(outcome.ok) << c.index;
    EXPECT_EQ(outcome.error, c.error);
  }
  // None of the refusals ended the save or wrote into it.
  ASSERT_TRUE(saves.append(token, 0, "QUJD").ok);
  // After piece 0 is accepted, the save waits for index 1, so sending 0 again is refused with that
  // number.
  EXPECT_EQ(saves.append(token, 0, "QUJD").error, "Morceau 0 reçu à la place du morceau 1");
  ASSERT_TRUE(saves.finish(token, false).ok);
  // The file holds only the one accepted piece, so none of the refusals wrote anything.
  EXPECT_EQ(readFile(folder() / "a.json"), "ABC");
}

TEST_F(ChunkedSaveTest, AbandonedOrDroppedSavesLeaveNothing) {
  auto abandoned = begin("abandon.json");
  ASSERT_TRUE(saves.append(abandoned, 0, "QUJD").ok);
  EXPECT_EQ(filesInFolder(), 1u);
  EXPECT_TRUE(saves.abort(abandoned).ok);
  // A second abort on an already ended save still succeeds.
  EXPECT_TRUE(saves.abort(abandoned).ok);
  EXPECT_EQ(filesInFolder(), 0u);
  // Once aborted, the token is unknown, so no further piece can reach it.
  EXPECT_FALSE(saves.append(abandoned, 1, "QUJD").ok);

  {
    // A separate instance that goes out of scope without finish or abort must delete its own
    // temporary file.
    ChunkedSaves atExit;
    auto begun = atExit.begin("App", "sortie.json");
    ASSERT_TRUE(begun.ok);
    ASSERT_TRUE(atExit.append(begun.value.get<std::string>(), 0, "QUJD").ok);
    EXPECT_EQ(filesInFolder(), 1u);
  }
  EXPECT_EQ(filesInFolder(), 0u);
}

// Names are cleaned the same way saveLocalFile cleans them. A folder that tries to climb out
// becomes "_", and empty or dot-only names and folders take the defaults shown.
TEST_F(ChunkedSaveTest, NamesFollowTheRulesOfSingleSaves) {
  struct Case {
    std::string folder;
    std::string name;
    std::filesystem::path expected;
  };
  auto documentsFolder = root.path() / "home" / "Documents";
  const Case cases[] = {
      {"App", "../../etc/passwd", documentsFolder / "App" / "_.._etc_passwd"},
      {"../..", "a.json", documentsFolder / "_" / "a.json"},
      {"App", "...", documentsFolder / "App" / "document-kuvela.pdf"},
      {"", "b.json", documentsFolder / "KUVELA" / "b.json"},
  };
  for (const auto& c : cases) {
    auto begun = saves.begin(c.folder, c.name);
    ASSERT_TRUE(begun.ok) << begun.error;
    // No piece is appended here, so finish must still create the target as an empty regular file.
    auto finished = saves.finish(begun.value.get<std::string>(), false);
    ASSERT_TRUE(finished.ok) << finished.error;
    EXPECT_EQ(finished.value, c.expected.string()) << c.name;
    EXPECT_TRUE(std::filesystem::is_regular_file(c.expected)) << c.expected;
  }
}

TEST_F(ChunkedSaveTest, FailuresAreFrenchAndBounded) {
  std::filesystem::create_directories(root.path() / "home" / "Documents");
  // A regular file sits where the folder must go, so begin fails while creating the folder.
  kuvela::testing::writeFile(root.path() / "home" / "Documents" / "Bloque", "un fichier, pas un dossier");
  auto folderFailure = saves.begin("Bloque", "a.json");
  EXPECT_FALSE(folderFailure.ok);
  EXPECT_TRUE(folderFailure.error.starts_with("Création dossier impossible : ")) << folderFailure.error;

  // A directory occupies the target name, so the move at finish fails.
  std::filesystem::create_directories(folder() / "occupe.json");
  auto token = begin("occupe.json");
  ASSERT_TRUE(saves.append(token, 0, "QUJD").ok);
  auto renameFailure = saves.finish(token, false);
  EXPECT_FALSE(renameFailure.ok);
  EXPECT_TRUE(renameFailure.error.starts_with("Écriture fichier impossible : ")) << renameFailure.error;
  EXPECT_EQ(filesInFolder(), 1u);  // the folder in the way, and no temporary file left

  // Each of these begins must succeed. That only holds if the failed finish above also freed its
  // slot.
  for (std::size_t i = 0; i < ChunkedSaves::kMaxOpenSaves; ++i) begin("n" + std::to_string(i) + ".json");
  // With kMaxOpenSaves saves open, one more begin is refused.
  EXPECT_FALSE(saves.begin("App", "de-trop.json").ok);
}

TEST_F(ChunkedSaveTest, CommandsArriveThroughTheCommandTable) {
  auto table = host::buildCommandTable();
  auto begun = table->invoke("enregistrement_debuter", {{"dossierApp", "App"}, {"nomFichier", "t.json"}});
  ASSERT_TRUE(begun.ok) << begun.error;
  auto token = begun.value.get<std::string>();
  // "rang" is sent as the string "0". The table refuses it before append runs, so the next call
  // can still send piece 0.
  EXPECT_FALSE(table->invoke("enregistrement_ajouter", {{"jeton", token}, {"rang", "0"}, {"contenuBase64", "QUJD"}}).ok);
  ASSERT_TRUE(table->invoke("enregistrement_ajouter", {{"jeton", token}, {"rang", 0}, {"contenuBase64", "QUJD"}}).ok);
  auto finished = table->invoke("enregistrement_terminer", {{"jeton", token}, {"ouvrirApres", false}});
  ASSERT_TRUE(finished.ok) << finished.error;
  EXPECT_EQ(readFile(finished.value.get<std::string>()), "ABC");

  auto other = table->invoke("enregistrement_debuter", {{"dossierApp", "App"}, {"nomFichier", "u.json"}});
  ASSERT_TRUE(other.ok);
  // The token is passed back as the JSON value that begin returned.
  EXPECT_TRUE(table->invoke("enregistrement_abandonner", {{"jeton", other.value}}).ok);
  EXPECT_FALSE(std::filesystem::exists(folder() / "u.json"));
  // Only t.json remains: the abandoned save left neither its target nor a temporary file.
  EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(ChunkedSaveTest, PiecesUploadedAsRawBytesJoinTheSaveTheBridgeBegan) {
  auto table = host::buildCommandTable();
  auto begun = table->invoke("enregistrement_debuter", {{"dossierApp", "App"}, {"nomFichier", "brut.json"}});
  ASSERT_TRUE(begun.ok) << begun.error;
  auto token = begun.value.get<std::string>();
  // The command table works on this shared instance, so a token from enregistrement_debuter is
  // also valid for uploads.
  auto& shared = sharedChunkedSaves();
  // The explicit length of 10 keeps the leading NUL byte. Building the string from the literal
  // alone would stop at that byte and give an empty string.
  const std::string binary("\0\xff\x80 octets", 10);
  auto first = receivePieceUpload(shared, "POST", "/enregistrement/" + token + "/0", binary);
  ASSERT_EQ(first.status, 200) << first.text;
  // The bridge's Base64 pieces and uploads follow one numbering.
  ASSERT_TRUE(table->invoke("enregistrement_ajouter", {{"jeton", token}, {"rang", 1}, {"contenuBase64", "QUJD"}}).ok);
  // An empty body is still accepted as piece 2. It advances the numbering and adds no bytes.
  ASSERT_EQ(receivePieceUpload(shared, "POST", "/enregistrement/" + token + "/2", "").status, 200);
  auto finished = table->invoke("enregistrement_terminer", {{"jeton", token}, {"ouvrirApres", false}});
  ASSERT_TRUE(finished.ok) << finished.error;
  EXPECT_EQ(readFile(finished.value.get<std::string>()), binary + "ABC");
}

TEST_F(ChunkedSaveTest, UploadsRefuseAnythingButTheNextPieceOfAKnownSave) {
  auto token = begin("envoi.json");
  const std::string prefix = "/enregistrement/";
  struct Case {
    std::string method;
    std::string path;
    std::size_t bodySize;
    int status;
    std::string text;
  };
  // Methods other than POST give 405 and paths outside the prefix give 404. Malformed addresses
  // give 400 before any token lookup: a missing, empty, negative, trailing or too long index, a
  // 31-character token, a climbing path, or uppercase letters. Only a well-formed token reaches
  // the save, which answers 409 when it is unknown or out of order. The oversized body is refused
  // with 413 even for the expected piece 0.
  const Case cases[] = {
      {"GET", prefix + token + "/0", 3, 405, "Seul l'envoi d'un morceau est accepté ici"},
      {"PUT", prefix + token + "/0", 3, 405, "Seul l'envoi d'un morceau est accepté ici"},
      {"POST", "/index.html", 3, 404, "Introuvable"},
      {"POST", prefix + token, 3, 400, "Adresse de morceau invalide"},
      {"POST", prefix + token + "/", 3, 400, "Adresse de morceau invalide"},
      {"POST", prefix + token + "/-1", 3, 400, "Adresse de morceau invalide"},
      {"POST", prefix + token + "/0/x", 3, 400, "Adresse de morceau invalide"},
      {"POST", prefix + token + "/1234567890", 3, 400, "Adresse de morceau invalide"},
      {"POST", prefix + token.substr(1) + "/0", 3, 400, "Adresse de morceau invalide"},
      {"POST", prefix + "../../../../etc/passwd/0", 3, 400, "Adresse de morceau invalide"},
      {"POST", prefix + std::string(32, 'A') + "/0", 3, 400, "Adresse de morceau invalide"},
      {"POST", prefix + std::string(32, 'a') + "/0", 3, 409, "Enregistrement inconnu ou déjà terminé"},
      {"POST", prefix + token + "/1", 3, 409, "Morceau 1 reçu à la place du morceau 0"},
      {"POST", prefix + token + "/0", kMaxUploadedPieceBytes + 1, 413, "Morceau trop grand"},
  };
  for (const auto& c : cases) {
    // Each body is bodySize bytes of 'x', so only its length matters to these cases.
    auto answer = receivePieceUpload(saves, c.method, c.path, std::string(c.bodySize, 'x'));
    EXPECT_EQ(answer.status, c.status) << c.method << ' ' << c.path;
    EXPECT_EQ(answer.text, c.text) << c.method << ' ' << c.path;
  }
  // None of the refusals ended the save or wrote into it.
  EXPECT_EQ(receivePieceUpload(saves, "POST", prefix + token + "/0", "ABC").status, 200);
  ASSERT_TRUE(saves.finish(token, false).ok);
  EXPECT_EQ(readFile(folder() / "envoi.json"), "ABC");
  // After finish the token is gone, so even the next index is refused as unknown.
  EXPECT_EQ(receivePieceUpload(saves, "POST", prefix + token + "/1", "D").status, 409);
}

}  // namespace
}  // namespace kuvela::files
