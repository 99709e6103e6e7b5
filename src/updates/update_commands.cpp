/*
 * Implements the two update commands, both run on a worker: fetching the manifest and downloading,
 * checking and handing over an installer. Each first checks the URL against the publisher
 * allowlists. The download writes into a partial file in the updates folder, reads it back and
 * checks it. Only after that is the file renamed to the installer name and handed over, and every
 * failure before the rename removes the partial file.
 */
#include "updates/update_commands.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/files.hpp"
#include "platform/installer.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "updates/installer_checks.hpp"
#include "updates/publisher.hpp"

namespace kuvela::updates {
namespace {

constexpr const char* kLaunched =
    "Paquet de mise à jour vérifié (SHA-256 conforme) et transmis à l'installateur de paquets du "
    "système. Vos données locales restent intactes.";
// The tool writes here; the file takes the installer's name only once checked.
constexpr const char* kPartialSuffix = ".partiel";

// Two downloads of the same name must not write into one file.
std::mutex downloadLock;

void removeQuietly(const std::filesystem::path& file) {
  std::error_code ignored;
  // Errors are ignored because a missing file is the normal case before a download.
  std::filesystem::remove(file, ignored);
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::string& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::strerror(errno);
  // Reads to end of file as raw bytes; binary mode keeps line endings unchanged for the digest.
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return std::make_error_code(std::errc::io_error).message();
  return std::nullopt;
}

std::optional<std::string> moveFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if (error) return error.message();
  return std::nullopt;
}

host::CommandOutcome launched(const std::filesystem::path& installer, const std::string& digest) {
  nlohmann::json answer{{"message", kLaunched},
                        {"ok", true},
                        {"path", platform::toValidUtf8(platform::utf8FromPath(installer))},
                        {"sha256", digest}};
  return host::CommandOutcome::success(answer.dump());
}

}  // namespace

std::filesystem::path updatesFolder() {
  auto base = platform::dataFolder().value_or(platform::temporaryFolder());
  return base / "KUVELA" / "updates";
}

host::CommandOutcome checkManifestOverHttp(const std::string& url, const transfer::TransferRoute& route) {
  if (!isPermittedManifestUrl(url)) {
    return host::CommandOutcome::failure("Destination manifeste non autorisée (UNI-33).");
  }
  // Transfer failures still succeed as commands: they come back inside the JSON as an error with
  // status 0.
  return host::CommandOutcome::success(transfer::transferGetJson(url, route).toJson());
}

host::CommandOutcome downloadAndLaunchInstaller(const InstallRequest& request,
                                                const transfer::TransferRoute& route) {
  using host::CommandOutcome;
  if (!isPermittedDownloadUrl(request.url)) {
    return CommandOutcome::failure("Destination de téléchargement non autorisée (UNI-33).");
  }
  auto expected = normalisedExpectedDigest(request.expectedDigest);
  // This check comes before anything touches the disk, so a bad digest creates no folder or file.
  if (!expected) return CommandOutcome::failure("Empreinte SHA-256 attendue invalide.");

  auto folder = updatesFolder();
  if (auto error = platform::createFolders(folder)) {
    return CommandOutcome::failure("Dossier updates inaccessible : " + *error);
  }
  auto installer = folder / installerFileName(request.fileName);
  auto partial = installer;
  // The partial name is the full installer name plus the suffix, so the later rename stays within
  // one folder.
  partial += kPartialSuffix;

  // The lock is held through handover, so a second request for the same name cannot remove or
  // overwrite the file between the check and the launch.
  std::lock_guard hold(downloadLock);
  // Any earlier installer of this name is removed first, so a failure below leaves nothing under
  // that name.
  removeQuietly(installer);
  removeQuietly(partial);
  if (auto error = transfer::transferDownload(request.url, platform::utf8FromPath(partial), route)) {
    removeQuietly(partial);
    return CommandOutcome::failure(*error);
  }
  std::string bytes;
  if (auto error = readWholeFile(partial, bytes)) {
    removeQuietly(partial);
    return CommandOutcome::failure("Lecture du fichier impossible : " + *error);
  }
  // The check runs on the bytes read back from disk, which belong to the same file that is then
  // renamed.
  if (auto refusal = installerRefusal(bytes, *expected)) {
    removeQuietly(partial);
    return CommandOutcome::failure(*refusal);
  }
  if (auto error = moveFile(partial, installer)) {
    removeQuietly(partial);
    return CommandOutcome::failure("Dossier updates inaccessible : " + *error);
  }
  // If handover fails, the checked installer stays in place.
  if (auto error = platform::handOverInstaller(installer)) {
    return CommandOutcome::failure("Ouverture de l'installeur impossible : " + *error);
  }
  return launched(installer, *expected);
}

void registerUpdateCommands(host::CommandTable& table, transfer::TransferRoute route) {
  using host::ArgType;
  // Each lambda keeps its own copy of the route and uses it on every call.
  table.add("verifier_manifeste_maj_http", {{"url", ArgType::Text}}, host::RunsOn::Worker,
            [route](const nlohmann::json& args) {
              return checkManifestOverHttp(args.at("url").get<std::string>(), route);
            });
  table.add("telecharger_et_lancer_maj_exe",
            {{"url", ArgType::Text}, {"nomFichier", ArgType::Text}, {"sha256Attendu", ArgType::Text}},
            host::RunsOn::Worker, [route](const nlohmann::json& args) {
              return downloadAndLaunchInstaller(
                  {args.at("url").get<std::string>(), args.at("nomFichier").get<std::string>(),
                   args.at("sha256Attendu").get<std::string>()},
                  route);
            });
}

}  // namespace kuvela::updates
