#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/command_table.hpp"

namespace kuvela::files {

inline constexpr std::string_view kPermittedLinkPrefix = "https://wa.me/";

struct SaveRequest {
  std::string folderName;  // dossierApp, as the page sent it
  std::string fileName;    // nomFichier, as the page sent it
  std::string contentBase64;
  bool openAfter = false;
};

// The folder saved files go below: the documents folder, else the data
// folder, else the temporary folder.
std::filesystem::path savedFilesBaseFolder();

// Only the document types the application writes itself are ever opened.
bool isOpenableDocument(const std::filesystem::path& file);

bool isPermittedLink(std::string_view url);

// Where a saved file goes: the safe folder and file names below the base
// folder, the folder created. A French failure when it cannot be.
struct SavedFileTarget {
  bool ok = true;
  std::filesystem::path path;
  host::CommandOutcome outcome;
};
SavedFileTarget savedFileTarget(const std::string& folderName, const std::string& fileName);

// Opening is a convenience: the file is saved whether or not it opens.
void openSavedFileIfAsked(const std::filesystem::path& file, bool openAfter);

// enregistrer_fichier_local: the full path of the written file, or a French error.
host::CommandOutcome saveLocalFile(const SaveRequest& request);

// ouvrir_url_externe: null, or a French error.
host::CommandOutcome openExternalLink(const std::string& url);

void registerFileCommands(host::CommandTable& table);

}  // namespace kuvela::files
