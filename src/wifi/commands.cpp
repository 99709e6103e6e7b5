/*
 * Registers the Wi-Fi commands in the host's command table. Each runs on the main thread, passes
 * its arguments to a runtime function, and turns a WifiResult into success with its value or
 * failure with its error. A snapshot can also arrive in pieces. One shared SnapshotPieces object
 * hands out a token on begin and collects numbered pieces under it. On finish it yields the text,
 * which then goes through the same update as a single-call snapshot.
 */
#include "wifi/commands.hpp"

#include <memory>
#include <optional>
#include <vector>

#include "wifi/mutations.hpp"
#include "wifi/server.hpp"
#include "wifi/session_rules.hpp"
#include "wifi/snapshot.hpp"

namespace kuvela::wifi {

namespace {

using host::ArgType;
using host::CommandOutcome;
using host::RunsOn;

// A JSON list of texts, or nothing.
std::optional<std::vector<std::string>> textList(const std::string& text) {
  // A parse failure, a non-array, or any non-text item rejects the whole list; valid items are not
  // kept.
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<std::string> items;
  for (const auto& item : *parsed) {
    if (!item.is_string()) return std::nullopt;
    items.push_back(item.get<std::string>());
  }
  return items;
}

CommandOutcome outcomeOf(WifiResult result) {
  // The result is taken by value so that its value can be moved into the outcome.
  return result.ok ? CommandOutcome::success(std::move(result.value)) : CommandOutcome::failure(result.error);
}

}  // namespace

void registerWifiCommands(host::CommandTable& table, WifiRuntime& runtime) {
  table.add("demarrer_serveur_wifi", {{"port", ArgType::Integer}, {"snapshotJson", ArgType::Text}},
            RunsOn::MainThread, [&runtime](const nlohmann::json& args) {
              // The runtime is captured by reference, so it must outlive every use of these
              // handlers.
              return outcomeOf(startServer(runtime, args["port"].get<std::int64_t>(),
                                           args["snapshotJson"].get<std::string>()));
            });
  table.add("arreter_serveur_wifi", {}, RunsOn::MainThread, [&runtime](const nlohmann::json&) {
    stopServer(runtime);
    return CommandOutcome::success(nullptr);
  });
  table.add("etat_serveur_wifi", {}, RunsOn::MainThread, [&runtime](const nlohmann::json&) {
    return CommandOutcome::success(compact(serverStatus(runtime)));
  });
  table.add("maj_snapshot_wifi", {{"snapshotJson", ArgType::Text}}, RunsOn::MainThread,
            [&runtime](const nlohmann::json& args) {
              return outcomeOf(updateSnapshot(runtime, args["snapshotJson"].get<std::string>()));
            });
  // Created once and captured by the three piece commands, so a token from begin is valid in add
  // and finish. The object lives as long as any of those handlers.
  auto pieces = std::make_shared<SnapshotPieces>();
  table.add("maj_snapshot_wifi_debuter", {}, RunsOn::MainThread,
            [pieces](const nlohmann::json&) { return CommandOutcome::success(pieces->begin()); });
  table.add("maj_snapshot_wifi_ajouter",
            {{"jeton", ArgType::Text}, {"rang", ArgType::Integer}, {"morceau", ArgType::Text}},
            RunsOn::MainThread, [pieces](const nlohmann::json& args) {
              auto refused = pieces->add(args["jeton"].get<std::string>(), args["rang"].get<std::int64_t>(),
                                         args["morceau"].get<std::string>());
              // add answers an empty text on success; otherwise its text is the reason, passed on
              // as the failure.
              return refused.empty() ? CommandOutcome::success(nullptr) : CommandOutcome::failure(refused);
            });
  table.add("maj_snapshot_wifi_terminer", {{"jeton", ArgType::Text}}, RunsOn::MainThread,
            [pieces, &runtime](const nlohmann::json& args) {
              auto text = pieces->finish(args["jeton"].get<std::string>());
              // finish gives nothing for an unknown token or one already finished.
              if (!text) return CommandOutcome::failure("Snapshot inconnu ou déjà publié");
              return outcomeOf(updateSnapshot(runtime, *text));
            });
  table.add("tirer_mutations_wifi", {}, RunsOn::MainThread, [&runtime](const nlohmann::json&) {
    return CommandOutcome::success(compact(pullMutations(runtime)));
  });
  table.add("lire_mutations_wifi", {}, RunsOn::MainThread, [&runtime](const nlohmann::json&) {
    return CommandOutcome::success(compact(readMutations(runtime)));
  });
  table.add("acquitter_mutations_wifi", {{"opUuidsJson", ArgType::Text}}, RunsOn::MainThread,
            [&runtime](const nlohmann::json& args) {
              auto ids = textList(args["opUuidsJson"].get<std::string>());
              // A malformed list is refused before any mutation is acknowledged.
              if (!ids) return CommandOutcome::failure("Liste d'opérations invalide");
              return CommandOutcome::success(compact(acknowledgeMutations(runtime, *ids)));
            });
  table.add("revoquer_session_wifi", {{"token", ArgType::Text}}, RunsOn::MainThread,
            [&runtime](const nlohmann::json& args) {
              revokeSession(runtime, args["token"].get<std::string>());
              return CommandOutcome::success(nullptr);
            });
}

}  // namespace kuvela::wifi
