/*
 * Tracks large file saves that arrive in numbered pieces, each save keyed by a random hex token.
 * begin resolves the target and opens a partial file. Every piece, whether Base64 through append
 * or raw through receivePieceUpload, ends in appendBytes, which rejects an unknown token or an
 * out-of-order rank. finish commits the file and forgets the save, while abort only forgets it. A
 * failed write ends the save at once, so later pieces and finish for that token get the
 * unknown-save error.
 */
#include "files/chunked_save.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "files/base64.hpp"
#include "files/file_commands.hpp"
#include "platform/paths.hpp"
#include "platform/random.hpp"
#include "platform/text.hpp"

namespace kuvela::files {
namespace {

// tokenAndRank expects twice this many hex digits before the slash of an upload path, two per
// byte.
constexpr std::size_t kTokenBytes = 16;

host::CommandOutcome unknownSave() {
  return host::CommandOutcome::failure("Enregistrement inconnu ou déjà terminé");
}

}  // namespace

host::CommandOutcome ChunkedSaves::begin(const std::string& folderName, const std::string& fileName) {
  // The limit is checked before any folder is created or any file opened.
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
  // The token and the order are checked before the piece is decoded.
  if (auto refused = check(token, index)) return *refused;
  // Decoding only after the check means a piece with a wrong token or rank costs no decoding work.
  auto bytes = decodeBase64(contentBase64);
  if (!bytes) return host::CommandOutcome::failure("Caractère base64 invalide");
  return appendBytes(token, index, *bytes);
}

std::optional<host::CommandOutcome> ChunkedSaves::check(const std::string& token, std::int64_t index) const {
  auto found = saves_.find(token);
  if (found == saves_.end()) return unknownSave();
  if (index != found->second.nextIndex) {
    return host::CommandOutcome::failure("Morceau " + std::to_string(index) + " reçu à la place du morceau " +
                                         std::to_string(found->second.nextIndex));
  }
  return std::nullopt;
}

host::CommandOutcome ChunkedSaves::appendBytes(const std::string& token, std::int64_t index, std::string_view bytes) {
  if (auto refused = check(token, index)) return *refused;
  auto found = saves_.find(token);
  auto& save = found->second;
  // A failed write erases the save, which drops its partial file, so the page has to begin the
  // save again.
  if (auto error = save.file->append(bytes)) {
    saves_.erase(found);
    return host::CommandOutcome::failure("Écriture fichier impossible : " + *error);
  }
  // The rank advances only after the bytes are written: once pieces 0 and 1 are stored, the next
  // rank accepted is 2.
  save.nextIndex += 1;
  return host::CommandOutcome::success(nullptr);
}

host::CommandOutcome ChunkedSaves::finish(const std::string& token, bool openAfter) {
  auto found = saves_.find(token);
  if (found == saves_.end()) return unknownSave();
  // The file is moved out and the entry erased before commit, so the token is gone whatever commit
  // returns.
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

ChunkedSaves& sharedChunkedSaves() {
  // Saves left unfinished are removed when the process ends normally.
  static ChunkedSaves saves;
  return saves;
}

namespace {

// "<32 hex digits>/<decimal rank>", nothing else.
std::optional<std::pair<std::string, std::int64_t>> tokenAndRank(std::string_view rest) {
  auto slash = rest.find('/');
  // The slash must sit right after the 32 token characters; "abc/1", or a path with no slash
  // (npos), fails here.
  if (slash != kTokenBytes * 2) return std::nullopt;
  auto token = rest.substr(0, slash);
  auto rank = rest.substr(slash + 1);
  auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (!std::all_of(token.begin(), token.end(), hex)) return std::nullopt;
  // At most nine digits keeps the rank below 10^9, so stoll cannot overflow; "007" is accepted as
  // rank 7.
  if (rank.empty() || rank.size() > 9 || !std::all_of(rank.begin(), rank.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::pair{std::string(token), std::stoll(std::string(rank))};
}

}  // namespace

PieceUploadAnswer receivePieceUpload(ChunkedSaves& saves, std::string_view method, std::string_view path,
                                     std::string_view body) {
  // Checks run in order: a wrong method gives 405 even for a malformed path, and the body size is
  // checked only once the path parses.
  if (method != "POST") return {405, "Seul l'envoi d'un morceau est accepté ici"};
  if (!path.starts_with(kPieceUploadPrefix)) return {404, "Introuvable"};
  auto named = tokenAndRank(path.substr(kPieceUploadPrefix.size()));
  if (!named) return {400, "Adresse de morceau invalide"};
  if (body.size() > kMaxUploadedPieceBytes) return {413, "Morceau trop grand"};
  auto outcome = saves.appendBytes(named->first, named->second, body);
  // Every refusal from appendBytes becomes 409 with its French text: an unknown token, a wrong
  // rank or a failed write.
  if (!outcome.ok) return {409, outcome.error};
  return {200, ""};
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
