#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "wifi/http.hpp"
#include "wifi/runtime.hpp"

namespace kuvela::wifi {

// Under the state lock: takes what the owner's page sent and replays the
// changes it has not pulled yet, so collaborators keep seeing them. Answers
// the tables it replaced, for the caller to free once the lock is released.
Json applySnapshot(WifiState& state, Json snapshot);

// Under the state lock: the pending changes over the tables and deletion
// markers, as collaborators must see them until the owner's page holds them.
void replayPending(WifiState& state);

// maj_snapshot_wifi.
WifiResult updateSnapshot(WifiRuntime& runtime, const std::string& snapshotJson);

// A snapshot handed over in numbered pieces (maj_snapshot_wifi_debuter,
// _ajouter, _terminer): one text of megabytes through the bridge holds the
// page's thread and the window's, pieces of a few hundred kilobytes do not.
// Only the newest snapshot matters, so beginning one drops any unfinished one.
class SnapshotPieces {
 public:
  // A fresh token naming the snapshot now being received.
  std::string begin();
  // Pieces are numbered from 0 and must come in order; an empty text when
  // the piece is taken, otherwise the French reason it is refused (a refused
  // piece ends the snapshot).
  std::string add(const std::string& token, std::int64_t index, const std::string& piece);
  // The whole text, once; nothing for an unknown or ended token.
  std::optional<std::string> finish(const std::string& token);

 private:
  std::mutex mutex_;
  std::string token_;
  std::string text_;
  std::int64_t nextIndex_ = 0;
};

// GET /api/wifi/snapshot. The answer carries the revision as its entity tag;
// a device that presents the current one in ifNoneMatch gets 304 without a body.
// A device that names the snapshot it holds in `since` (the query's `depuis`)
// gets only what changed after it, when the server can tell (see deltaBase).
Response snapshotRoute(WifiState& state, const std::string& token, const std::string& ifNoneMatch = {},
                       const std::string& since = {});

// "r{revision}-{start tag}", quoted: the start tag differs in every process,
// so a tag handed out before a restart never names what the server holds after it.
std::string snapshotEntityTag(const WifiState& state);

// Freeing ten thousand records takes tens of milliseconds: a command need
// not wait for it.
void releaseInBackground(Json value);

}  // namespace kuvela::wifi
