/*
 * Implements the page's one-shot save and link-opening commands, plus the target rules the chunked
 * saves reuse. A save decodes its Base64 content first. It then cleans the folder and file names
 * with safeFileName below the base folder, creates the folder, writes the file and opens it if
 * asked. Each failure becomes a French CommandOutcome error.
 */
#include "files/file_commands.hpp"

#include <algorithm>
#include <array>

#include "files/base64.hpp"
#include "files/chunked_save.hpp"
#include "files/safe_file_name.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"

namespace kuvela::files {
namespace {

// The extension is compared after lowering ASCII case, so "Report.PDF" opens, while ".docx" or a
// file with no extension never does.
constexpr std::array<std::string_view, 7> kOpenableExtensions{".pdf",  ".csv", ".json", ".txt",
                                                              ".html", ".png", ".jpg"};

}  // namespace

std::filesystem::path savedFilesBaseFolder() {
  if (auto documents = platform::documentsFolder()) return *documents;
  if (auto data = platform::dataFolder()) return *data;
  return platform::temporaryFolder();
}

bool isOpenableDocument(const std::filesystem::path& file) {
  auto extension = platform::lowerAscii(platform::utf8FromPath(file.extension()));
  return std::find(kOpenableExtensions.begin(), kOpenableExtensions.end(), extension) !=
         kOpenableExtensions.end();
}

bool isPermittedLink(std::string_view url) { return url.starts_with(kPermittedLinkPrefix); }

SavedFileTarget savedFileTarget(const std::string& folderName, const std::string& fileName) {
  // An empty or fully stripped folder name falls back to "KUVELA", and a file name to
  // "document-kuvela.pdf". A file name such as "../x" becomes "_x", because '/' turns into '_' and
  // the leading dots are trimmed.
  auto folder = savedFilesBaseFolder() / platform::pathFromUtf8(safeFileName(folderName, "KUVELA"));
  if (auto error = platform::createFolders(folder)) {
    return {false, {}, host::CommandOutcome::failure("Création dossier impossible : " + *error)};
  }
  return {true, folder / platform::pathFromUtf8(safeFileName(fileName, "document-kuvela.pdf")), {}};
}

void openSavedFileIfAsked(const std::filesystem::path& file, bool openAfter) {
  // Opening is a convenience: the file is saved whether or not it opens.
  if (openAfter && isOpenableDocument(file)) platform::openWithDesktop(platform::utf8FromPath(file));
}

host::CommandOutcome saveLocalFile(const SaveRequest& request) {
  // Decoding comes first, so invalid Base64 creates no folder and writes nothing.
  auto bytes = decodeBase64(request.contentBase64);
  if (!bytes) return host::CommandOutcome::failure("Caractère base64 invalide");
  auto target = savedFileTarget(request.folderName, request.fileName);
  if (!target.ok) return target.outcome;
  if (auto error = platform::writeFileAtomically(target.path, *bytes)) {
    return host::CommandOutcome::failure("Écriture fichier impossible : " + *error);
  }
  openSavedFileIfAsked(target.path, request.openAfter);
  return host::CommandOutcome::success(platform::toValidUtf8(platform::utf8FromPath(target.path)));
}

host::CommandOutcome openExternalLink(const std::string& url) {
  // A plain, case-sensitive prefix match on the whole string; anything else is refused before the
  // desktop is asked to open it.
  if (!isPermittedLink(url)) {
    return host::CommandOutcome::failure(
        "Lien refusé : seule l'ouverture de WhatsApp à la demande de l'utilisateur est autorisée.");
  }
  if (auto error = platform::openWithDesktop(url)) {
    return host::CommandOutcome::failure("Ouverture externe impossible : " + *error);
  }
  return host::CommandOutcome::success(nullptr);
}

void registerFileCommands(host::CommandTable& table) {
  using host::ArgType;
  table.add("enregistrer_fichier_local",
            {{"dossierApp", ArgType::Text},
             {"nomFichier", ArgType::Text},
             {"contenuBase64", ArgType::Text},
             {"ouvrirApres", ArgType::Boolean}},
            host::RunsOn::MainThread, [](const nlohmann::json& args) {
              return saveLocalFile(
                  {args.at("dossierApp").get<std::string>(), args.at("nomFichier").get<std::string>(),
                   args.at("contenuBase64").get<std::string>(), args.at("ouvrirApres").get<bool>()});
            });
  // The chunked commands use the shared instance, the same one the upload route's pieces go
  // through.
  registerChunkedSaveCommands(table, sharedChunkedSaves());
  table.add("ouvrir_url_externe", {{"url", ArgType::Text}}, host::RunsOn::MainThread,
            [](const nlohmann::json& args) { return openExternalLink(args.at("url").get<std::string>()); });
}

}  // namespace kuvela::files
