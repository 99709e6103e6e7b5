#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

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
  // The same, for a piece that came as raw bytes (see receivePieceUpload).
  host::CommandOutcome appendBytes(const std::string& token, std::int64_t index, std::string_view bytes);
  // enregistrement_terminer: the full path of the file now in place.
  host::CommandOutcome finish(const std::string& token, bool openAfter);
  // enregistrement_abandonner: nothing stays of the save.
  host::CommandOutcome abort(const std::string& token);

  std::size_t openSaves() const { return saves_.size(); }

 private:
  std::optional<host::CommandOutcome> check(const std::string& token, std::int64_t index) const;

  struct Save {
    std::unique_ptr<platform::PartialFile> file;
    std::int64_t nextIndex = 0;
  };
  std::map<std::string, Save> saves_;
};

void registerChunkedSaveCommands(host::CommandTable& table, ChunkedSaves& saves);

// The saves the bridge commands and the page's piece uploads share.
ChunkedSaves& sharedChunkedSaves();

// A piece of a save begun with enregistrement_debuter may also come as the raw
// body of a POST to the page's own origin at /enregistrement/<jeton>/<rang>:
// Base64 text through the message bridge costs several times the bytes. Only
// the token names the file, so no path can be chosen this way.
inline constexpr std::string_view kPieceUploadPrefix = "/enregistrement/";
inline constexpr std::size_t kMaxUploadedPieceBytes = 64u * 1024u * 1024u;

struct PieceUploadAnswer {
  int status = 200;
  std::string text;  // French, for a refusal
};

PieceUploadAnswer receivePieceUpload(ChunkedSaves& saves, std::string_view method, std::string_view path,
                                     std::string_view body);

}  // namespace kuvela::files
