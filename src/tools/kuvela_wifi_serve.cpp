// kuvela-wifi-serve: the Wi-Fi server of the application without its window.
// Reads one command per line on standard input and writes exactly one line of
// JSON per command on standard output:
//   start PORT [SNAPSHOT_FILE]   status after the start
//   stop                         null
//   status                       status
//   snapshot FILE                {"ok":true,"revision":N}
//   pull                         pending changes, changed accounts and invitations
//   peek                         the same, the changes staying queued until acknowledged
//   ack OP_UUID...               {"ok":true,"restantes":N} (drops those queued changes)
//   revoke TOKEN                 null (TOKEN as the status shows it)
//   invoke COMMAND ARGS_FILE     {"valeur":<answer>} of any Wi-Fi command as the
//                                page's bridge receives it, its arguments the
//                                JSON object in ARGS_FILE
// A failure prints {"erreur":"<text>"}. End of input ends the program. A new
// process started on the same data folder takes the state file back (sessions,
// pending and applied changes, revision) at its first start.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_table.hpp"
#include "platform/files.hpp"
#include "wifi/commands.hpp"

namespace {

using nlohmann::json;

std::string errorLine(const std::string& text) { return json{{"erreur", text}}.dump(); }

std::string outcomeLine(const kuvela::host::CommandOutcome& outcome) {
  if (!outcome.ok) return errorLine(outcome.error);
  // Commands answer JSON documents as texts; print the document itself.
  if (outcome.value.is_string()) return outcome.value.get<std::string>();
  return outcome.value.dump();
}

std::string run(const kuvela::host::CommandTable& table, const std::vector<std::string>& words) {
  const std::string& verb = words[0];
  auto fileText = [](const std::string& path) { return kuvela::platform::readWholeFile(path); };
  if (verb == "start" && (words.size() == 2 || words.size() == 3)) {
    std::string snapshot;
    if (words.size() == 3) {
      auto text = fileText(words[2]);
      if (!text) return errorLine("Fichier illisible : " + words[2]);
      snapshot = *text;
    }
    long port = 0;
    try {
      port = std::stol(words[1]);
    } catch (const std::exception&) {
      return errorLine("Port invalide : " + words[1]);
    }
    return outcomeLine(table.invoke("demarrer_serveur_wifi", {{"port", port}, {"snapshotJson", snapshot}}));
  }
  if (verb == "stop" && words.size() == 1)
    return outcomeLine(table.invoke("arreter_serveur_wifi", json::object()));
  if (verb == "status" && words.size() == 1)
    return outcomeLine(table.invoke("etat_serveur_wifi", json::object()));
  if (verb == "pull" && words.size() == 1)
    return outcomeLine(table.invoke("tirer_mutations_wifi", json::object()));
  if (verb == "peek" && words.size() == 1)
    return outcomeLine(table.invoke("lire_mutations_wifi", json::object()));
  if (verb == "ack") {
    json ids(std::vector<std::string>(words.begin() + 1, words.end()));
    return outcomeLine(table.invoke("acquitter_mutations_wifi", {{"opUuidsJson", ids.dump()}}));
  }
  if (verb == "snapshot" && words.size() == 2) {
    auto text = fileText(words[1]);
    if (!text) return errorLine("Fichier illisible : " + words[1]);
    return outcomeLine(table.invoke("maj_snapshot_wifi", {{"snapshotJson", *text}}));
  }
  if (verb == "revoke" && words.size() == 2) {
    return outcomeLine(table.invoke("revoquer_session_wifi", {{"token", words[1]}}));
  }
  if (verb == "invoke" && words.size() == 3) {
    auto text = fileText(words[2]);
    if (!text) return errorLine("Fichier illisible : " + words[2]);
    auto args = json::parse(*text, nullptr, false);
    if (!args.is_object()) return errorLine("Arguments invalides : " + words[2]);
    auto outcome = table.invoke(words[1], args);
    if (!outcome.ok) return errorLine(outcome.error);
    return json{{"valeur", outcome.value}}.dump();
  }
  return errorLine("Commande inconnue : " + verb);
}

}  // namespace

int main() {
  kuvela::wifi::WifiRuntime runtime{kuvela::wifi::embeddedAssetLookup()};
  kuvela::host::CommandTable table;
  kuvela::wifi::registerWifiCommands(table, runtime);

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream split(line);
    std::vector<std::string> words;
    for (std::string word; split >> word;) words.push_back(word);
    if (words.empty()) continue;
    std::cout << run(table, words) << std::endl;
  }
  return 0;
}
