#include "wifi/snapshot.hpp"

#include <algorithm>
#include <thread>

#include "platform/random.hpp"
#include "wifi/credentials.hpp"
#include "wifi/delta.hpp"
#include "wifi/record_lists.hpp"
#include "wifi/session_rules.hpp"
#include "wifi/state_file.hpp"

namespace kuvela::wifi {

namespace {

void replay(WifiState& state, const Json& change) {
  std::string table = textField(change, "table");
  if (table.empty()) return;
  Json& list = state.tables[table];
  if (!list.is_array()) list = Json::array();
  std::string type = textField(change, "type");
  if (type == "upsert" && change.contains("record")) {
    const Json& record = change["record"];
    std::string id = textField(record, "id");
    upsertById(list, record, id);
    removeTombstones(state.tombstones, table, id);
  } else if (type == "delete") {
    // The deletion marker goes with it: a device's edit of the deleted
    // record must meet it until the owner's page holds the deletion.
    std::string id = textField(change, "id");
    removeById(list, id);
    if (!findTombstone(state.tombstones, table, id)) {
      state.tombstones.push_back(Json{{"table", table},
                                      {"id", id},
                                      {"deleted_at", textField(change, "deleted_at")},
                                      {"deleted_by", textField(change, "utilisateur")}});
    }
  }
}

// Sessions of accounts that are gone or inactive end at once.
void sweepSessions(WifiState& state) {
  for (auto& session : state.sessions) {
    if (!session.is_object()) continue;
    std::string accountId = textField(session, "compte_id");
    auto account = std::find_if(state.comptes.begin(), state.comptes.end(),
                                [&](const Json& candidate) { return hasId(candidate, accountId); });
    if (account == state.comptes.end() || !isTrue(*account, "actif")) session["revoquee"] = true;
  }
}

// Statuses only the server gives, when a phone presents or uses a code.
bool setByThePhones(const Json& invitation) {
  std::string status = textField(invitation, "statut");
  return status == "reservee" || status == "consommee" || status == "expiree";
}

// The owner's list says which invitations exist; one a phone has used since the
// owner last pulled keeps the status the server gave it, so the code cannot be
// used twice and an invitation the owner made meanwhile is known at once.
Json withStatusesSetHere(Json incoming, const Json& held) {
  for (auto& invitation : incoming) {
    if (!invitation.is_object() || !invitation.contains("code")) continue;
    for (const auto& mine : held) {
      if (mine.is_object() && mine.contains("code") && mine["code"] == invitation["code"] && setByThePhones(mine)) {
        invitation["statut"] = mine["statut"];
      }
    }
  }
  return incoming;
}

// The collaborator's own PIN and password, chosen here at first access.
constexpr const char* kFirstAccessFields[] = {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex", "premier_acces"};

// The owner's accounts say who may sign in and in which role (a revocation
// takes effect at once); a first access made here since the owner last pulled
// keeps the credentials the collaborator chose.
Json withFirstAccessesMadeHere(Json incoming, const Json& held) {
  for (auto& account : incoming) {
    std::string id = textField(account, "id");
    if (id.empty() || !isTrue(account, "premier_acces")) continue;
    for (const auto& mine : held) {
      if (!hasId(mine, id) || !mine.contains("premier_acces") || mine["premier_acces"] != false) continue;
      for (const char* key : kFirstAccessFields) {
        if (mine.contains(key)) account[key] = mine[key];
      }
    }
  }
  return incoming;
}

}  // namespace

std::string SnapshotPieces::begin() {
  std::lock_guard lock(mutex_);
  token_ = platform::randomHex(16);
  text_.clear();
  nextIndex_ = 0;
  return token_;
}

std::string SnapshotPieces::add(const std::string& token, std::int64_t index, const std::string& piece) {
  std::lock_guard lock(mutex_);
  if (token_.empty() || token != token_) return "Snapshot inconnu ou déjà publié";
  if (index != nextIndex_) {
    std::string refused =
        "Morceau " + std::to_string(index) + " reçu à la place du morceau " + std::to_string(nextIndex_);
    token_.clear();
    std::string().swap(text_);
    return refused;
  }
  text_ += piece;
  nextIndex_ += 1;
  return {};
}

std::optional<std::string> SnapshotPieces::finish(const std::string& token) {
  std::lock_guard lock(mutex_);
  if (token_.empty() || token != token_) return std::nullopt;
  token_.clear();
  std::string text;
  text.swap(text_);
  return text;
}

void releaseInBackground(Json value) {
  if (value.is_null()) return;
  try {
    std::thread([released = std::move(value)]() mutable { released = nullptr; }).detach();
  } catch (const std::system_error&) {
    // Freed here instead.
  }
}

Json applySnapshot(WifiState& state, Json snapshot) {
  Json replaced;
  state.publishedDigest.clear();
  if (!snapshot.is_object()) return replaced;
  bool partial = isPartialSnapshot(snapshot);
  Json oldStructure = state.structure;
  Json oldTombstones = state.tombstones;
  if (snapshot.contains("app_nom") && snapshot["app_nom"].is_string()) state.app_nom = snapshot["app_nom"];
  if (snapshot.contains("app_version") && snapshot["app_version"].is_string()) {
    state.app_version = snapshot["app_version"];
  }
  if (snapshot.contains("identifiant_paquet") && snapshot["identifiant_paquet"].is_string()) {
    state.identifiant_paquet = snapshot["identifiant_paquet"];
  }
  if (snapshot.contains("structure") && snapshot["structure"].is_object())
    state.structure = snapshot["structure"];
  if (snapshot.contains("comptes") && snapshot["comptes"].is_array()) {
    state.comptes = state.accountsChanged ? withFirstAccessesMadeHere(std::move(snapshot["comptes"]), state.comptes)
                                          : std::move(snapshot["comptes"]);
    sweepSessions(state);
  }
  if (snapshot.contains("invitations") && snapshot["invitations"].is_array()) {
    state.invitations = state.invitationsChanged
                            ? withStatusesSetHere(std::move(snapshot["invitations"]), state.invitations)
                            : std::move(snapshot["invitations"]);
  }
  Json named;
  if (partial) {
    named = layOverTables(state, snapshot);
  } else if (snapshot.contains("tables") && snapshot["tables"].is_object()) {
    state.holdsWholeSnapshot = true;
    Json tables = std::move(snapshot["tables"]);
    // A table that is not a list cannot come from the owner's page; an empty
    // list keeps every later step simple.
    for (auto& [name, list] : tables.items()) {
      if (!list.is_array()) list = Json::array();
    }
    replaced = std::exchange(state.tables, std::move(tables));
  }
  if (snapshot.contains("tombstones") && snapshot["tombstones"].is_array()) {
    state.tombstones = std::move(snapshot["tombstones"]);
  }
  replayPending(state);
  state.revision += 1;
  if (partial) {
    noteSnapshotChanges(state, Json(), oldTombstones, oldStructure);
    state.changes.noteTablesDiff(named, recordsLaidOver(state, snapshot), state.revision);
  } else {
    noteSnapshotChanges(state, replaced, oldTombstones, oldStructure);
  }
  return replaced;
}

void replayPending(WifiState& state) {
  if (!state.tombstones.is_array()) state.tombstones = Json::array();
  for (const auto& change : state.mutations) replay(state, change);
  state.tablesChanged();
}

namespace {

// `etat` names the server's state: a partial snapshot must name the state it
// builds on.
std::string publishedAnswer(const WifiState& state) {
  return compact(Json{{"ok", true}, {"revision", state.revision}, {"etat", state.startTag}});
}

}  // namespace

WifiResult updateSnapshot(WifiRuntime& runtime, const std::string& snapshotJson) {
  // An unchanged snapshot keeps the revision, so an idle phone's refresh is
  // answered without a body, and spares the parse of several megabytes.
  std::string digest = sha256Hex(snapshotJson);
  {
    std::lock_guard lock(runtime.mutex);
    if (digest == runtime.state.publishedDigest) return {true, publishedAnswer(runtime.state), {}};
  }
  std::string error;
  auto snapshot = parseJson(snapshotJson, &error);
  if (!snapshot) return {false, nullptr, "Snapshot JSON invalide : " + error};
  Json replaced;
  WifiResult result;
  {
    std::lock_guard lock(runtime.mutex);
    if (isPartialSnapshot(*snapshot)) {
      if (auto refused = partialRefusal(runtime.state, *snapshot)) return {false, nullptr, *refused};
    }
    replaced = applySnapshot(runtime.state, std::move(*snapshot));
    writeStateFile(runtime.state);
    runtime.state.publishedDigest = std::move(digest);
    result = {true, publishedAnswer(runtime.state), {}};
  }
  // The revision reaches the file, so that it never goes back after a restart.
  flushStateFile(runtime.state);
  releaseInBackground(std::move(replaced));
  return result;
}

std::string snapshotEntityTag(const WifiState& state) {
  return "\"r" + std::to_string(state.revision) + "-" + state.startTag + "\"";
}

Response snapshotRoute(WifiState& state, const std::string& token, const std::string& ifNoneMatch,
                       const std::string& since) {
  auto check = checkSession(state, token);
  if (auto* refused = std::get_if<Response>(&check)) return std::move(*refused);
  const auto& accepted = std::get<AcceptedSession>(check);
  // Everything a device sees changes with the revision: tables, tombstones
  // and profile, and its account, which otherwise changes only at the
  // account's first sign-in, before any device of it holds a snapshot.
  std::string etag = snapshotEntityTag(state);
  if (!ifNoneMatch.empty() && matchesEntityTag(ifNoneMatch, etag)) return {304, {}, {}, etag, {}};
  if (auto base = deltaBase(state, since)) {
    return {200, "application/json; charset=utf-8", deltaBody(state, *base, accepted.account), etag, {}};
  }
  if (!state.tablesText) state.tablesText = compact(state.tables);
  std::string body = "{\"compte\":" + compact(accountForCollaborators(accepted.account)) +
                     ",\"ok\":true,\"revision\":" + std::to_string(state.revision) +
                     ",\"structure\":" + compact(state.structure) + ",\"tables\":" + *state.tablesText +
                     ",\"tombstones\":" + compact(state.tombstones) + "}";
  return {200, "application/json; charset=utf-8", std::move(body), etag, {}};
}

}  // namespace kuvela::wifi
