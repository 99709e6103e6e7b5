#pragma once

#include <filesystem>
#include <string>

#include "host/command_table.hpp"
#include "transfer/transfer.hpp"

namespace kuvela::updates {

struct InstallRequest {
  std::string url;             // url
  std::string fileName;        // nomFichier
  std::string expectedDigest;  // sha256Attendu
};

// The local application data folder (else the temporary folder), then
// "KUVELA", then "updates".
std::filesystem::path updatesFolder();

// verifier_manifeste_maj_http: the transfer answer as JSON text, or the
// refusal of a destination outside the manifest endpoints.
host::CommandOutcome checkManifestOverHttp(const std::string& url, const transfer::TransferRoute& route);

// telecharger_et_lancer_maj_exe: downloads, checks and hands over the
// installer; answers {message, ok, path, sha256} or one French error. A file
// that fails a check is deleted; nothing unverified stays under the
// installer's name.
host::CommandOutcome downloadAndLaunchInstaller(const InstallRequest& request,
                                                const transfer::TransferRoute& route);

void registerUpdateCommands(host::CommandTable& table, transfer::TransferRoute route);

}  // namespace kuvela::updates
