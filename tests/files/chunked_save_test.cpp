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
  TemporaryFolder root;
  ScopedEnvironment home{"HOME", (root.path() / "home").string()};
  ScopedEnvironment documents{"XDG_DOCUMENTS_DIR", std::nullopt};
  ChunkedSaves saves;

  std::filesystem::path folder() const { return root.path() / "home" / "Documents" / "App"; }
  std::size_t filesInFolder() const {
    std::error_code error;
    if (!std::filesystem::is_directory(folder(), error)) return 0;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder()), {}));
  }
  std::string begin(const std::string& name) {
    auto begun = saves.begin("App", name);
    EXPECT_TRUE(begun.ok) << begun.error;
    return begun.ok ? begun.value.get<std::string>() : std::string();
  }
};

TEST_F(ChunkedSaveTest, PiecesInOrderBecomeOneFileOnlyAtFinish) {
  auto token = begin("sauvegarde.kuvela.json");
  EXPECT_EQ(token.size(), 32u);
  // "Un " "fichier " "en morceaux"
  for (auto [index, piece] : {std::pair{0, "VW4g"}, std::pair{1, "ZmljaGllciA="}, std::pair{2, "ZW4gbW9yY2VhdXg="}}) {
    auto appended = saves.append(token, index, piece);
    ASSERT_TRUE(appended.ok) << appended.error;
    EXPECT_FALSE(std::filesystem::exists(folder() / "sauvegarde.kuvela.json"));
  }
  EXPECT_EQ(filesInFolder(), 1u);  // the temporary file, under another name
  auto finished = saves.finish(token, false);
  ASSERT_TRUE(finished.ok) << finished.error;
  EXPECT_EQ(finished.value, (folder() / "sauvegarde.kuvela.json").string());
  EXPECT_EQ(readFile(folder() / "sauvegarde.kuvela.json"), "Un fichier en morceaux");
  EXPECT_EQ(filesInFolder(), 1u);
  EXPECT_EQ(saves.openSaves(), 0u);
  EXPECT_FALSE(saves.finish(token, false).ok);  // a token serves once
}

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
  EXPECT_EQ(saves.append(token, 0, "QUJD").error, "Morceau 0 reçu à la place du morceau 1");
  ASSERT_TRUE(saves.finish(token, false).ok);
  EXPECT_EQ(readFile(folder() / "a.json"), "ABC");
}

TEST_F(ChunkedSaveTest, AbandonedOrDroppedSavesLeaveNothing) {
  auto abandoned = begin("abandon.json");
  ASSERT_TRUE(saves.append(abandoned, 0, "QUJD").ok);
  EXPECT_EQ(filesInFolder(), 1u);
  EXPECT_TRUE(saves.abort(abandoned).ok);
  EXPECT_TRUE(saves.abort(abandoned).ok);
  EXPECT_EQ(filesInFolder(), 0u);
  EXPECT_FALSE(saves.append(abandoned, 1, "QUJD").ok);

  {
    ChunkedSaves atExit;
    auto begun = atExit.begin("App", "sortie.json");
    ASSERT_TRUE(begun.ok);
    ASSERT_TRUE(atExit.append(begun.value.get<std::string>(), 0, "QUJD").ok);
    EXPECT_EQ(filesInFolder(), 1u);
  }
  EXPECT_EQ(filesInFolder(), 0u);
}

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
    auto finished = saves.finish(begun.value.get<std::string>(), false);
    ASSERT_TRUE(finished.ok) << finished.error;
    EXPECT_EQ(finished.value, c.expected.string()) << c.name;
    EXPECT_TRUE(std::filesystem::is_regular_file(c.expected)) << c.expected;
  }
}

TEST_F(ChunkedSaveTest, FailuresAreFrenchAndBounded) {
  std::filesystem::create_directories(root.path() / "home" / "Documents");
  kuvela::testing::writeFile(root.path() / "home" / "Documents" / "Bloque", "un fichier, pas un dossier");
  auto folderFailure = saves.begin("Bloque", "a.json");
  EXPECT_FALSE(folderFailure.ok);
  EXPECT_TRUE(folderFailure.error.starts_with("Création dossier impossible : ")) << folderFailure.error;

  std::filesystem::create_directories(folder() / "occupe.json");
  auto token = begin("occupe.json");
  ASSERT_TRUE(saves.append(token, 0, "QUJD").ok);
  auto renameFailure = saves.finish(token, false);
  EXPECT_FALSE(renameFailure.ok);
  EXPECT_TRUE(renameFailure.error.starts_with("Écriture fichier impossible : ")) << renameFailure.error;
  EXPECT_EQ(filesInFolder(), 1u);  // the folder in the way, and no temporary file left

  for (std::size_t i = 0; i < ChunkedSaves::kMaxOpenSaves; ++i) begin("n" + std::to_string(i) + ".json");
  EXPECT_FALSE(saves.begin("App", "de-trop.json").ok);
}

TEST_F(ChunkedSaveTest, CommandsArriveThroughTheCommandTable) {
  auto table = host::buildCommandTable();
  auto begun = table->invoke("enregistrement_debuter", {{"dossierApp", "App"}, {"nomFichier", "t.json"}});
  ASSERT_TRUE(begun.ok) << begun.error;
  auto token = begun.value.get<std::string>();
  EXPECT_FALSE(table->invoke("enregistrement_ajouter", {{"jeton", token}, {"rang", "0"}, {"contenuBase64", "QUJD"}}).ok);
  ASSERT_TRUE(table->invoke("enregistrement_ajouter", {{"jeton", token}, {"rang", 0}, {"contenuBase64", "QUJD"}}).ok);
  auto finished = table->invoke("enregistrement_terminer", {{"jeton", token}, {"ouvrirApres", false}});
  ASSERT_TRUE(finished.ok) << finished.error;
  EXPECT_EQ(readFile(finished.value.get<std::string>()), "ABC");

  auto other = table->invoke("enregistrement_debuter", {{"dossierApp", "App"}, {"nomFichier", "u.json"}});
  ASSERT_TRUE(other.ok);
  EXPECT_TRUE(table->invoke("enregistrement_abandonner", {{"jeton", other.value}}).ok);
  EXPECT_FALSE(std::filesystem::exists(folder() / "u.json"));
  EXPECT_EQ(filesInFolder(), 1u);
}

}  // namespace
}  // namespace kuvela::files
