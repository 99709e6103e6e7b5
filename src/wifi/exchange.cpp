/*
 * Keeps the collaborators' copy of the module tables in step with the owner's page. The owner
 * pushes whole snapshots through updateSnapshot, and applySnapshot replays onto them the changes
 * still queued in state.mutations. Collaborators read through snapshotRoute and write through
 * mutateRoute; each write is applied at once, persisted, and queued until pullMutations hands the
 * queue to the owner and empties it. applied_op_uuids lets a repeated operation be answered
 * without a second change, and tombstones record deletions for collaborators. updateSnapshot and
 * pullMutations take runtime.mutex themselves; the other functions work on the state they are
 * given and do no locking of their own.
 */
#include "wifi/exchange.hpp"

#include <algorithm>
#include <ctime>
#include <thread>

#include "wifi/sessions.hpp"
#include "wifi/state_file.hpp"

namespace kuvela::wifi {

namespace {

// True only for an object whose "id" is a string equal to id, so a record without a string id is
// never replaced or removed by id.
bool sameId(const Json& element, const std::string& id) {
  if (!element.is_object()) return false;
  auto found = element.find("id");
  return found != element.end() && found->is_string() && found->get_ref<const std::string&>() == id;
}

// Drops every element with that id, not just the first. The list must already be an array, because
// get_ref on any other kind of value throws; each caller makes sure of that first.
void removeById(Json& list, const std::string& id) {
  auto& items = list.get_ref<Json::array_t&>();
  items.erase(std::remove_if(items.begin(), items.end(), [&](const Json& item) { return sameId(item, id); }),
              items.end());
}

// Replaces the first element with that id, or appends the record when none has it, so replaying
// the same upsert twice still leaves one copy.
void upsertById(Json& list, const Json& record, const std::string& id) {
  for (auto& element : list) {
    if (sameId(element, id)) {
      element = record;
      return;
    }
  }
  list.push_back(record);
}

// Removes every tombstone for this table and id, so that after a deletion or an upsert at most the
// one pushed afterwards remains for that record.
void removeTombstones(WifiState& state, const std::string& table, const std::string& id) {
  auto& items = state.tombstones.get_ref<Json::array_t&>();
  items.erase(std::remove_if(
                  items.begin(), items.end(),
                  [&](const Json& t) { return textField(t, "table") == table && textField(t, "id") == id; }),
              items.end());
}

// Applies one queued mutation to a set of tables. A table not in the set is created as an empty
// list. A change with no table, an upsert without "record", or any other type leaves the lists as
// they were.
void replay(Json& tables, const Json& change) {
  std::string table = textField(change, "table");
  if (table.empty()) return;
  Json& list = tables[table];
  if (!list.is_array()) list = Json::array();
  std::string type = textField(change, "type");
  if (type == "upsert" && change.contains("record")) {
    const Json& record = change["record"];
    upsertById(list, record, textField(record, "id"));
  } else if (type == "delete") {
    removeById(list, textField(change, "id"));
  }
}

// A linear search. recordUpsert trims the list to the newest kMaxAppliedOpUuids entries, so an
// op_uuid trimmed out of it counts as new again.
bool alreadyApplied(const WifiState& state, const std::string& opUuid) {
  return std::find(state.applied_op_uuids.begin(), state.applied_op_uuids.end(), opUuid) !=
         state.applied_op_uuids.end();
}

// Removes the record, leaves one tombstone with its time and author, remembers the operation,
// queues the deletion for the owner's pull, then bumps the revision and persists. An id that is
// not in the table still gets a tombstone and a new revision.
Response recordDeletion(WifiState& state, const Json& body, const std::string& table,
                        const std::string& opUuid, const std::string& author, const std::string& now) {
  std::string id = textField(body, "id");
  if (id.empty()) return refusal(400, "Identifiant à supprimer manquant.");
  // mutateRoute has checked that the table exists, but it may not be a list; then there is nothing
  // to remove and the tombstone is still written.
  if (state.tables[table].is_array()) removeById(state.tables[table], id);
  removeTombstones(state, table, id);
  state.tombstones.push_back(Json{{"table", table}, {"id", id}, {"deleted_at", now}, {"deleted_by", author}});
  state.applied_op_uuids.push_back(opUuid);
  state.mutations.push_back(
      Json{{"op_uuid", opUuid}, {"type", "delete"}, {"table", table}, {"id", id}, {"utilisateur", author}});
  state.tablesChanged();
  state.revision += 1;
  // Written after the revision bump, so the file carries the revision this answer reports.
  writeStateFile(state);
  return jsonAnswer(200, Json{{"ok", true}, {"revision", state.revision}});
}

// Writes a record with optimistic versioning. The record's version grows on each write, and a
// client that saw an older version is answered 409 unless it sends "force".
Response recordUpsert(WifiState& state, const Json& body, const std::string& table, const std::string& opUuid,
                      const std::string& author, const std::string& now) {
  auto recordField = body.find("record");
  if (recordField == body.end() || !recordField->is_object()) return refusal(400, "Enregistrement manquant.");
  Json record = *recordField;
  std::string id = textField(record, "id");
  if (id.empty()) return refusal(400, "Identifiant d'enregistrement manquant.");
  // base_version is optional; without it no conflict can be raised, and the write always succeeds.
  auto base = nonNegativeInteger(body, "base_version");
  bool force = isTrue(body, "force");

  Json& list = state.tables[table];
  if (!list.is_array()) list = Json::array();
  // A pointer into the list. It is written through before anything is pushed onto the list, since
  // a push could move the elements it points to.
  Json* stored = nullptr;
  for (auto& element : list) {
    if (sameId(element, id)) {
      stored = &element;
      break;
    }
  }
  std::uint64_t version = 1;
  std::string createdAt = now;
  if (stored != nullptr) {
    std::uint64_t current = nonNegativeInteger(*stored, "version_enregistrement").value_or(1);
    // Example: the stored version is 3 and the client edited version 2, so 2 < 3 gives a 409
    // carrying the stored record. A base of 3 or more, or force, goes through.
    if (base && !force && *base < current) {
      return jsonAnswer(409, Json{{"ok", false},
                                  {"conflit", true},
                                  {"erreur", "Conflit de version : cette fiche a été modifiée ailleurs."},
                                  {"current", *stored},
                                  {"revision", state.revision}});
    }
    // Example: current 3 and base 3 give 4; base 5 gives 6; no base gives 4. A new record starts
    // at 1 whatever base the client sent.
    version = std::max(current, base.value_or(0)) + 1;
    // The creation time of the stored record is kept; a stored record without one takes the
    // current time.
    createdAt = textField(*stored, "cree_le", now);
  }
  // These fields are set here, over anything the client sent in them.
  record["version_enregistrement"] = version;
  record["op_uuid"] = opUuid;
  record["cree_le"] = createdAt;
  record["modifie_le"] = now;
  record["est_formation"] = false;
  if (stored != nullptr) {
    *stored = record;
  } else {
    list.push_back(record);
  }
  removeTombstones(state, table, id);
  state.applied_op_uuids.push_back(opUuid);
  // Keeps the newest kMaxAppliedOpUuids entries: with 1001 entries the oldest one is erased.
  if (state.applied_op_uuids.size() > kMaxAppliedOpUuids) {
    state.applied_op_uuids.erase(
        state.applied_op_uuids.begin(),
        state.applied_op_uuids.end() - static_cast<std::ptrdiff_t>(kMaxAppliedOpUuids));
  }
  // The queued mutation carries the record as stamped above, so a replay onto a later snapshot
  // writes exactly what collaborators were answered.
  state.mutations.push_back(Json{{"op_uuid", opUuid},
                                 {"type", "upsert"},
                                 {"table", table},
                                 {"record", record},
                                 {"utilisateur", author}});
  state.tablesChanged();
  state.revision += 1;
  writeStateFile(state);
  return jsonAnswer(200, Json{{"ok", true}, {"record", record}, {"revision", state.revision}});
}

}  // namespace

// A null value has nothing to free. The detached thread owns the value and frees it when it sets
// it to null, so nobody waits for the freeing.
void releaseInBackground(Json value) {
  if (value.is_null()) return;
  try {
    std::thread([released = std::move(value)]() mutable { released = nullptr; }).detach();
  } catch (const std::system_error&) {
    // Freed here instead.
  }
}

// Example: 1500 ms gives 1 second and a remainder of 500, so "1970-01-01T00:00:01.500Z". gmtime_r
// converts in UTC into the local utc struct.
std::string isoTime(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

// Each top-level field is taken only when it is present with the expected JSON type; any other
// field keeps its current value. A snapshot that is not an object changes nothing and returns
// null.
Json applySnapshot(WifiState& state, Json snapshot) {
  Json replaced;
  if (!snapshot.is_object()) return replaced;
  if (snapshot.contains("app_nom") && snapshot["app_nom"].is_string()) state.app_nom = snapshot["app_nom"];
  if (snapshot.contains("app_version") && snapshot["app_version"].is_string()) {
    state.app_version = snapshot["app_version"];
  }
  if (snapshot.contains("identifiant_paquet") && snapshot["identifiant_paquet"].is_string()) {
    state.identifiant_paquet = snapshot["identifiant_paquet"];
  }
  if (snapshot.contains("structure") && snapshot["structure"].is_object())
    state.structure = snapshot["structure"];
  // Accounts are not taken while accountsChanged is set, so account changes made here that the
  // owner has not pulled yet are not overwritten. A session whose account is gone or not "actif"
  // is marked revoquee.
  if (!state.accountsChanged && snapshot.contains("comptes") && snapshot["comptes"].is_array()) {
    state.comptes = snapshot["comptes"];
    for (auto& session : state.sessions) {
      if (!session.is_object()) continue;
      std::string accountId = textField(session, "compte_id");
      auto account = std::find_if(state.comptes.begin(), state.comptes.end(),
                                  [&](const Json& candidate) { return sameId(candidate, accountId); });
      if (account == state.comptes.end() || !isTrue(*account, "actif")) session["revoquee"] = true;
    }
  }
  if (!state.invitationsChanged && snapshot.contains("invitations") && snapshot["invitations"].is_array()) {
    state.invitations = snapshot["invitations"];
  }
  if (snapshot.contains("tables") && snapshot["tables"].is_object()) {
    Json tables = std::move(snapshot["tables"]);
    // A table that is not a list cannot come from the owner's page; an empty
    // list keeps every later step simple.
    for (auto& [name, list] : tables.items()) {
      if (!list.is_array()) list = Json::array();
    }
    // Pending changes are replayed in queue order, so a later change to the same record wins, as
    // it did when it was first applied.
    for (const auto& change : state.mutations) replay(tables, change);
    // The old tables are returned rather than destroyed here, so that freeing them can happen
    // after the lock is released.
    replaced = std::exchange(state.tables, std::move(tables));
    state.tablesChanged();
  }
  if (snapshot.contains("tombstones") && snapshot["tombstones"].is_array()) {
    state.tombstones = std::move(snapshot["tombstones"]);
  }
  // Any object snapshot bumps the revision, even one from which no field was taken.
  state.revision += 1;
  return replaced;
}

// The answer is assembled as text so the cached tablesText can be reused; the tables are
// serialised again only when that cache is empty.
Response snapshotRoute(WifiState& state, const std::string& token) {
  auto check = checkSession(state, token);
  if (auto* refused = std::get_if<Response>(&check)) return std::move(*refused);
  const auto& accepted = std::get<AcceptedSession>(check);
  if (!state.tablesText) state.tablesText = compact(state.tables);
  std::string body = "{\"compte\":" + compact(accountForCollaborators(accepted.account)) +
                     ",\"ok\":true,\"revision\":" + std::to_string(state.revision) +
                     ",\"structure\":" + compact(state.structure) + ",\"tables\":" + *state.tablesText +
                     ",\"tombstones\":" + compact(state.tombstones) + "}";
  return {200, "application/json; charset=utf-8", std::move(body)};
}

Response mutateRoute(WifiState& state, const std::string& token, const Json& body) {
  auto check = checkSession(state, token);
  if (auto* refused = std::get_if<Response>(&check)) return std::move(*refused);
  const Json& account = std::get<AcceptedSession>(check).account;

  // An account without a role counts as "lecteur" and so is refused any write.
  std::string role = textField(account, "role", "lecteur");
  std::string author = textField(account, "identifiant", "collab");
  std::string type = textField(body, "type");
  std::string table = textField(body, "table");
  std::string opUuid = textField(body, "op_uuid");

  if (role == "lecteur") return refusal(403, "Rôle Lecteur : accès strictement en lecture seule.");
  if (type == "delete" && role == "operateur") {
    return refusal(403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  }
  if (table.empty() || opUuid.empty())
    return refusal(400, "Paramètres de mutation incomplets (table/op_uuid).");
  // A repeated op_uuid is answered 200 with "idempotent" before any other check on the table, so a
  // retry after a lost answer does not apply the change twice.
  if (alreadyApplied(state, opUuid)) {
    return jsonAnswer(200, Json{{"ok", true}, {"idempotent", true}, {"revision", state.revision}});
  }
  // Only the module tables the owner's page published may be written from outside.
  if (!state.tables.contains(table)) return refusal(400, "Table inconnue sur l'appareil maître.");
  // One timestamp for the whole change, used for the record times and the tombstone.
  std::string now = isoTime(state.now());
  if (type == "delete") return recordDeletion(state, body, table, opUuid, author, now);
  if (type == "upsert") return recordUpsert(state, body, table, opUuid, author, now);
  return refusal(400, "Type de mutation inconnu.");
}

// The JSON is parsed before the lock is taken; a parse failure returns the parser's message and
// leaves the state as it was.
WifiResult updateSnapshot(WifiRuntime& runtime, const std::string& snapshotJson) {
  std::string error;
  auto snapshot = parseJson(snapshotJson, &error);
  if (!snapshot) return {false, nullptr, "Snapshot JSON invalide : " + error};
  Json replaced;
  WifiResult result;
  {
    std::lock_guard lock(runtime.mutex);
    replaced = applySnapshot(runtime.state, std::move(*snapshot));
    result = {true, compact(Json{{"ok", true}, {"revision", runtime.state.revision}}), {}};
  }
  // Called once the lock is released, so freeing the old tables does not hold up other requests.
  releaseInBackground(std::move(replaced));
  return result;
}

// Hands the owner everything collaborators changed since the last pull. Accounts and invitations
// are sent only when changed, otherwise as null, and both flags are cleared so the next snapshot
// may replace them again.
Json pullMutations(WifiRuntime& runtime) {
  std::lock_guard lock(runtime.mutex);
  WifiState& state = runtime.state;
  // exchange leaves an empty queue behind, so each mutation is handed over in exactly one pull.
  Json answer = {{"mutations", std::exchange(state.mutations, Json::array())},
                 {"comptes_maj", state.accountsChanged ? state.comptes : Json(nullptr)},
                 {"invitations_maj", state.invitationsChanged ? state.invitations : Json(nullptr)},
                 {"sessions", activeSessions(state)},
                 {"revision", state.revision}};
  state.accountsChanged = false;
  state.invitationsChanged = false;
  return answer;
}

}  // namespace kuvela::wifi
