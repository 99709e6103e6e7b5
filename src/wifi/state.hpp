#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/random.hpp"
#include "wifi/attempts.hpp"
#include "wifi/change_index.hpp"
#include "wifi/file_writer.hpp"
#include "wifi/json_fields.hpp"

namespace kuvela::wifi {

// Milliseconds since 1970. The state reads time only through its clock, so a
// test can move time forward without waiting.
using Clock = std::function<std::int64_t()>;
inline std::int64_t systemNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

inline constexpr std::uint16_t kDefaultPort = 47820;

// Everything the server knows. Accounts, invitations, tombstones, sessions,
// changes and records stay generic JSON: only the keys the server reads are
// looked at, every other key passes through unchanged.
struct WifiState {
  std::string app_nom = "KUVELA";
  std::string app_version = "1.2.0";
  std::string identifiant_paquet = "com.kuvela.app";
  Json structure = Json::object();
  Json comptes = Json::array();
  Json invitations = Json::array();
  Json tombstones = Json::array();
  Json sessions = Json::array();
  Json mutations = Json::array();
  std::vector<std::string> applied_op_uuids;
  std::string ip = "127.0.0.1";
  Json tables = Json::object();
  std::uint64_t revision = 1;
  std::uint16_t port = kDefaultPort;
  bool accountsChanged = false;
  bool invitationsChanged = false;

  Clock clock = systemNowMs;
  AttemptLimiter attempts;
  LatestContentWriter stateFile;

  // Serialised `tables`, kept between changes because every collaborator's
  // snapshot request sends all of them.
  std::optional<std::string> tablesText;

  // SHA-256 of the snapshot text the owner last published. The owner
  // publishes every two seconds; the same text again leaves the state and its
  // revision (the collaborators' entity tag) as they are. Empty whenever the
  // state may differ from what that text would give.
  std::string publishedDigest;

  // Names this process's revisions in the collaborators' entity tags.
  std::string startTag = platform::randomHex(4);

  // What changed at which revision, for devices that ask only for that.
  ChangeIndex changes;
  std::uint64_t structureRevision = 0;
  // A snapshot with every table has been applied: only then can one that
  // names just the changed records be laid over what the server holds.
  bool holdsWholeSnapshot = false;

  std::int64_t now() const { return clock(); }
  void tablesChanged() { tablesText.reset(); }
};

}  // namespace kuvela::wifi
