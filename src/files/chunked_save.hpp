#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "host/command_table.hpp"
#include "platform/files.hpp"

namespace kuvela::files {

// Large files handed over by the page in pieces: a text through the bridge
// costs far more per megabyte as it grows, so a backup of hundreds of
// megabytes comes in Base64 pieces of a few megabytes. Each save writes a
// temporary file in its target folder and renames it only when finished;
// abandoning it, or dropping this object at exit, removes what was written.
class ChunkedSaves {
 public:
  static constexpr std::size_t kMaxOpenSaves = 4;

  // enregistrement_debuter: a token naming the save; the same folder and
  // name rules as enregistrer_fichier_local.
  host::CommandOutcome begin(const std::string& folderName, const std::string& fileName);
  // enregistrement_ajouter: pieces are numbered from 0 and must come in order.
  host::CommandOutcome append(const std::string& token, std::int64_t index, const std::string& contentBase64);
  // enregistrement_terminer: the full path of the file now in place.
  host::CommandOutcome finish(const std::string& token, bool openAfter);
  // enregistrement_abandonner: nothing stays of the save.
  host::CommandOutcome abort(const std::string& token);

  std::size_t openSaves() const { return saves_.size(); }

 private:
  struct Save {
    std::unique_ptr<platform::PartialFile> file;
    std::int64_t nextIndex = 0;
  };
  std::map<std::string, Save> saves_;
};

void registerChunkedSaveCommands(host::CommandTable& table, ChunkedSaves& saves);

}  // namespace kuvela::files
