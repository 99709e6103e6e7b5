/*
 * Checks the command table's argument checks and how it turns exceptions into failures. Also
 * covers the commands buildCommandTable registers, the content security policy string, and how the
 * app context derives its storage folder and fits the window. CommandTableTest counts how often
 * command bodies run, so a test can prove that bad calls are refused before any body executes.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/app_context.hpp"
#include "host/command_registry.hpp"
#include "host/command_table.hpp"
#include "host/content_policy.hpp"
#include "platform/test_support.hpp"

namespace kuvela::host {
namespace {

using nlohmann::json;

// A table with commands of every argument type that count their runs, so a
// test can tell whether command code ran.
class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.add("demarrer", {{"port", ArgType::Integer}, {"snapshotJson", ArgType::Text}}, RunsOn::MainThread,
              [this](const json& args) {
                ++runs;
                return CommandOutcome::success(args.at("port").get<int>());
              });
    table.add("enregistrer", {{"nom", ArgType::Text}, {"ouvrir", ArgType::Boolean}}, RunsOn::MainThread,
              [this](const json&) {
                ++runs;
                return CommandOutcome::success(nullptr);
              });
    table.add("sans_argument", {}, RunsOn::MainThread, [this](const json&) {
      ++runs;
      return CommandOutcome::success("fait");
    });
  }
  CommandTable table;
  int runs = 0;
};

TEST_F(CommandTableTest, RejectsBadCallsBeforeAnyCommandCodeRuns) {
  struct Case {
    std::string command;
    json args;
    std::string error;
  };
  // Command names are case-sensitive. A string or fractional number is not an integer, null is not
  // text, and 1 is not a boolean. The arguments must be an object even for a command that declares
  // none.
  const Case cases[] = {
      {"inconnue", json::object(), "Commande inconnue : « inconnue »"},
      {"Demarrer", {{"port", 1}, {"snapshotJson", "{}"}}, "Commande inconnue : « Demarrer »"},
      {"demarrer", {{"snapshotJson", "{}"}}, "Argument « port » manquant pour la commande « demarrer »"},
      {"demarrer",
       {{"port", "47820"}, {"snapshotJson", "{}"}},
       "Argument « port » invalide pour la commande « demarrer » : nombre entier attendu"},
      {"demarrer",
       {{"port", 47820.5}, {"snapshotJson", "{}"}},
       "Argument « port » invalide pour la commande « demarrer » : nombre entier attendu"},
      {"demarrer",
       {{"port", 47820}, {"snapshotJson", nullptr}},
       "Argument « snapshotJson » invalide pour la commande « demarrer » : texte attendu"},
      {"enregistrer",
       {{"nom", "a"}, {"ouvrir", 1}},
       "Argument « ouvrir » invalide pour la commande « enregistrer » : booléen attendu"},
      {"enregistrer", json::array(), "Arguments invalides pour la commande « enregistrer » : objet attendu"},
      {"sans_argument", nullptr, "Arguments invalides pour la commande « sans_argument » : objet attendu"},
  };
  for (const auto& c : cases) {
    // rejection returns the same text that invoke reports, without running the command.
    EXPECT_EQ(table.rejection(c.command, c.args), c.error) << c.command << " " << c.args;
    auto outcome = table.invoke(c.command, c.args);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, c.error);
  }
  EXPECT_EQ(runs, 0);
}

TEST_F(CommandTableTest, RunsValidCallsAndIgnoresExtraKeys) {
  // The undeclared key "autre" is ignored rather than refused.
  auto outcome = table.invoke("demarrer", {{"port", 47820}, {"snapshotJson", "{}"}, {"autre", true}});
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, 47820);
  EXPECT_EQ(table.invoke("sans_argument", json::object()).value, "fait");
  EXPECT_EQ(runs, 2);
}

TEST(CommandTable, AThrowingCommandBecomesAFailureAndTheTableGoesOn) {
  CommandTable table;
  table.add("casse", {}, RunsOn::MainThread,
            [](const json&) -> CommandOutcome { throw std::runtime_error("panne"); });
  table.add("tache", {}, RunsOn::Worker,
            [](const json&) -> CommandOutcome { throw std::runtime_error("panne"); });
  table.add("inconnu", {}, RunsOn::Worker, [](const json&) -> CommandOutcome { throw 42; });
  // A main-thread command's exception gets the internal-error prefix, while a worker command's
  // gets the interrupted-task prefix. Something thrown that is not a std::exception is reported as
  // an unknown error. invoke here returns the worker command's outcome directly.
  EXPECT_EQ(table.invoke("casse", json::object()).error, "Erreur interne de la commande : panne");
  EXPECT_EQ(table.invoke("tache", json::object()).error, "Tâche interrompue : panne");
  EXPECT_EQ(table.invoke("inconnu", json::object()).error, "Tâche interrompue : erreur inconnue");
  EXPECT_EQ(table.runsOn("tache"), RunsOn::Worker);
}

TEST(CommandTable, ACommandIsRegisteredOnce) {
  CommandTable table;
  table.add("un", {}, RunsOn::MainThread, [](const json&) { return CommandOutcome::success(nullptr); });
  // Adding a name a second time throws std::logic_error.
  EXPECT_THROW(
      table.add("un", {}, RunsOn::MainThread, [](const json&) { return CommandOutcome::success(nullptr); }),
      std::logic_error);
}

TEST(CommandRegistry, RegistersOnlyWorkingCommandsWithTheirThreads) {
  auto table = buildCommandTable();
  EXPECT_TRUE(table->contains("enregistrer_fichier_local"));
  EXPECT_TRUE(table->contains("ouvrir_url_externe"));
  EXPECT_EQ(table->runsOn("enregistrer_fichier_local"), RunsOn::MainThread);
  EXPECT_EQ(table->runsOn("ouvrir_url_externe"), RunsOn::MainThread);
  // The check of declared arguments applies to registered commands too.
  EXPECT_EQ(table->rejection("ouvrir_url_externe", json::object()),
            "Argument « url » manquant pour la commande « ouvrir_url_externe »");
}

TEST(ContentSecurityPolicy, ListsTheDirectivesInOrder) {
  // The exact string is compared, so the order of directives and sources matters.
  EXPECT_EQ(
      contentSecurityPolicy(),
      "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; script-src 'self'; img-src 'self' data: blob:; "
      "font-src 'self' data:; connect-src 'self' https://www.kuvela.example https://kuvela.example kuvela: "
      "http://127.0.0.1:* http://localhost:*");
}

TEST(AppContext, KeepsWebViewStorageInTheDataFolder) {
  kuvela::testing::ScopedEnvironment data("XDG_DATA_HOME", "/srv/donnees");
  auto context = assembleAppContext(assets::embeddedAssets());
  // The storage folder is built under XDG_DATA_HOME.
  EXPECT_EQ(context.storageFolder, std::filesystem::path("/srv/donnees/kuvela-centre-soins/webview"));
  EXPECT_EQ(context.window.title, "Kuvela Centre Soins Pro");
  EXPECT_EQ(context.window.width, 1200);
  EXPECT_EQ(context.window.minHeight, 560);
  // An empty asset set makes assembly throw.
  EXPECT_THROW(assembleAppContext({}), std::runtime_error);
}

TEST(AppContext, FitsTheWindowToTheMonitorWorkArea) {
  WindowConfig config;
  struct Case {
    std::optional<WindowSize> workArea;
    WindowSize expected;
  };
  // Each side is clipped to the work area, then raised to the minimum. For example, a 1366×741
  // area keeps the configured width of 1200 and cuts the height to 741. A 1024×520 area cuts the
  // width to 1024, and the height rises to the 560 minimum. A zero or unknown area keeps the
  // configured 1200×800.
  const Case cases[] = {
      {WindowSize{1366, 741}, WindowSize{1200, 741}},   // laptop below its panel
      {WindowSize{1920, 1050}, WindowSize{1200, 800}},  // larger screen: the configured size
      {WindowSize{1024, 520}, WindowSize{1024, 560}},   // never below the minimum size
      {WindowSize{0, 0}, WindowSize{1200, 800}},        // unknown work area
      {std::nullopt, WindowSize{1200, 800}},
  };
  for (const auto& c : cases) EXPECT_EQ(fitWindowToWorkArea(config, c.workArea), c.expected);
}

}  // namespace
}  // namespace kuvela::host
