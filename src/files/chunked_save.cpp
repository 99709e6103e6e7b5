#include "files/chunked_save.hpp"

#include "files/base64.hpp"
#include "files/file_commands.hpp"
#include "platform/paths.hpp"
#include "platform/random.hpp"
#include "platform/text.hpp"

namespace kuvela::files {
namespace {

constexpr std::size_t kTokenBytes = 16;

host::CommandOutcome unknownSave() {
  return host::CommandOutcome::failure("Enregistrement inconnu ou déjà terminé");
}

}  // namespace

host::CommandOutcome ChunkedSaves::begin(const std::string& folderName, const std::string& fileName) {
  if (saves_.size() >= kMaxOpenSaves) {
    return host::CommandOutcome::failure("Trop d'enregistrements en cours : réessayez dans un instant");
  }
  auto target = savedFileTarget(folderName, fileName);
  if (!target.ok) return target.outcome;
  auto file = std::make_unique<platform::PartialFile>(target.path);
  if (file->openFailure()) {
    return host::CommandOutcome::failure("Écriture fichier impossible : " + *file->openFailure());
  }
  auto token = platform::randomHex(kTokenBytes);
  saves_.emplace(token, Save{std::move(file), 0});
  return host::CommandOutcome::success(token);
}

host::CommandOutcome ChunkedSaves::append(const std::string& token, std::int64_t index,
                                          const std::string& contentBase64) {
  auto found = saves_.find(token);
  if (found == saves_.end()) return unknownSave();
  auto& save = found->second;
  if (index != save.nextIndex) {
    return host::CommandOutcome::failure("Morceau " + std::to_string(index) + " reçu à la place du morceau " +
                                         std::to_string(save.nextIndex));
  }
  auto bytes = decodeBase64(contentBase64);
  if (!bytes) return host::CommandOutcome::failure("Caractère base64 invalide");
  if (auto error = save.file->append(*bytes)) {
    saves_.erase(found);
    return host::CommandOutcome::failure("Écriture fichier impossible : " + *error);
  }
  save.nextIndex += 1;
  return host::CommandOutcome::success(nullptr);
}

host::CommandOutcome ChunkedSaves::finish(const std::string& token, bool openAfter) {
  auto found = saves_.find(token);
  if (found == saves_.end()) return unknownSave();
  auto file = std::move(found->second.file);
  saves_.erase(found);
  if (auto error = file->commit()) return host::CommandOutcome::failure("Écriture fichier impossible : " + *error);
  openSavedFileIfAsked(file->target(), openAfter);
  return host::CommandOutcome::success(platform::toValidUtf8(platform::utf8FromPath(file->target())));
}

host::CommandOutcome ChunkedSaves::abort(const std::string& token) {
  // Abandoning an unknown save is not an error: a failed piece already ended it.
  saves_.erase(token);
  return host::CommandOutcome::success(nullptr);
}

void registerChunkedSaveCommands(host::CommandTable& table, ChunkedSaves& saves) {
  using host::ArgType;
  // On the main thread, one at a time: a piece of a few megabytes decodes and
  // writes in milliseconds, and the saves need no lock.
  table.add("enregistrement_debuter", {{"dossierApp", ArgType::Text}, {"nomFichier", ArgType::Text}},
            host::RunsOn::MainThread, [&saves](const nlohmann::json& args) {
              return saves.begin(args.at("dossierApp").get<std::string>(), args.at("nomFichier").get<std::string>());
            });
  table.add("enregistrement_ajouter",
            {{"jeton", ArgType::Text}, {"rang", ArgType::Integer}, {"contenuBase64", ArgType::Text}},
            host::RunsOn::MainThread, [&saves](const nlohmann::json& args) {
              return saves.append(args.at("jeton").get<std::string>(), args.at("rang").get<std::int64_t>(),
                                  args.at("contenuBase64").get<std::string>());
            });
  table.add("enregistrement_terminer", {{"jeton", ArgType::Text}, {"ouvrirApres", ArgType::Boolean}},
            host::RunsOn::MainThread, [&saves](const nlohmann::json& args) {
              return saves.finish(args.at("jeton").get<std::string>(), args.at("ouvrirApres").get<bool>());
            });
  table.add("enregistrement_abandonner", {{"jeton", ArgType::Text}}, host::RunsOn::MainThread,
            [&saves](const nlohmann::json& args) { return saves.abort(args.at("jeton").get<std::string>()); });
}

}  // namespace kuvela::files
