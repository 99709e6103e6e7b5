#include "wifi/mutations.hpp"

#include <algorithm>
#include <array>
#include <ctime>

#include "wifi/delta.hpp"
#include "wifi/limits.hpp"
#include "wifi/messages.hpp"
#include "wifi/record_lists.hpp"
#include "wifi/session_rules.hpp"
#include "wifi/state_file.hpp"

namespace kuvela::wifi {

namespace {

// Roles are allowed by name: an unknown, misspelt or empty role may only read.
constexpr std::array<std::string_view, 3> kWritingRoles = {"proprietaire", "gestionnaire", "operateur"};
constexpr std::array<std::string_view, 2> kDeletingRoles = {"proprietaire", "gestionnaire"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& roles, const std::string& role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

bool alreadyApplied(const WifiState& state, const std::string& opUuid) {
  return std::find(state.applied_op_uuids.begin(), state.applied_op_uuids.end(), opUuid) !=
         state.applied_op_uuids.end();
}

// Creations, modifications and deletions alike keep only the latest ids.
void markApplied(WifiState& state, const std::string& opUuid) {
  auto& applied = state.applied_op_uuids;
  applied.push_back(opUuid);
  if (applied.size() > limits::kMaxAppliedOpUuids) {
    applied.erase(applied.begin(), applied.end() - static_cast<std::ptrdiff_t>(limits::kMaxAppliedOpUuids));
  }
}

// The change is recorded: collaborators see it in their next snapshot, the
// owner's page at its next pull, and a restart still knows it was applied.
void recordChange(WifiState& state, const std::string& opUuid, Json queued) {
  markApplied(state, opUuid);
  state.mutations.push_back(std::move(queued));
  state.tablesChanged();
  state.revision += 1;
  noteRecordedChange(state, state.mutations.back());
  writeStateFile(state);
}

struct Change {
  std::string table;
  std::string opUuid;
  std::string author;
  std::string now;
};

Json* findRecord(Json& list, const std::string& id) {
  for (auto& element : list) {
    if (hasId(element, id)) return &element;
  }
  return nullptr;
}

std::uint64_t storedVersion(const Json& record) {
  return nonNegativeInteger(record, "version_enregistrement").value_or(1);
}

bool builtOnAnother(const Json& body, const Json& stored) {
  std::string baseOperation = textField(body, "base_op_uuid");
  return !baseOperation.empty() && hasText(stored, "op_uuid") && textField(stored, "op_uuid") != baseOperation;
}

// What the change replaced on the server, for the owner's page to compare
// with what it holds: the version (0 when there was no record) and the
// operation that wrote it.
void noteBase(Json& queued, const Json* stored) {
  queued["base_version"] = stored ? storedVersion(*stored) : 0;
  if (stored && hasText(*stored, "op_uuid")) queued["base_op_uuid"] = textField(*stored, "op_uuid");
}

Response conflictWith(const WifiState& state, const Json& current) {
  return jsonAnswer(409, Json{{"ok", false},
                              {"conflit", true},
                              {"erreur", messages::text(messages::kVersionConflict)},
                              {"current", current},
                              {"revision", state.revision}});
}

// The record was deleted on another device: `current` is its deletion marker.
Response deletedElsewhere(const WifiState& state, const Json& tombstone) {
  return jsonAnswer(409, Json{{"ok", false},
                              {"conflit", true},
                              {"supprime", true},
                              {"erreur", messages::text(messages::kDeletedElsewhere)},
                              {"current", tombstone},
                              {"revision", state.revision}});
}

Response alreadyRecorded(const WifiState& state) {
  return jsonAnswer(200, Json{{"ok", true}, {"idempotent", true}, {"revision", state.revision}});
}

Response recordDeletion(WifiState& state, const Json& body, const Change& change) {
  std::string id = textField(body, "id");
  if (id.empty()) return refusal(400, messages::text(messages::kDeletionIdMissing));
  auto base = nonNegativeInteger(body, "base_version");
  if (base && *base > limits::kMaxVersion) return refusal(400, messages::text(messages::kVersionOutOfRange));
  Json& list = state.tables[change.table];
  Json* stored = list.is_array() ? findRecord(list, id) : nullptr;
  // A device that names the version it saw deletes that version only: a newer one was
  // written elsewhere since it looked, and deleting it would lose that edit unseen.
  if (stored != nullptr && base && !isTrue(body, "force") && *base < storedVersion(*stored))
    return conflictWith(state, *stored);
  // A deletion chosen in a conflict holds over the version the person was shown only.
  if (stored != nullptr && isTrue(body, "force") && builtOnAnother(body, *stored)) return conflictWith(state, *stored);
  Json queued = {{"op_uuid", change.opUuid},
                 {"type", "delete"},
                 {"table", change.table},
                 {"id", id},
                 {"utilisateur", change.author},
                 {"deleted_at", change.now}};
  noteBase(queued, stored);
  if (stored != nullptr) removeById(list, id);
  removeTombstones(state.tombstones, change.table, id);
  state.tombstones.push_back(
      Json{{"table", change.table}, {"id", id}, {"deleted_at", change.now}, {"deleted_by", change.author}});
  recordChange(state, change.opUuid, std::move(queued));
  return jsonAnswer(200, Json{{"ok", true}, {"revision", state.revision}});
}

Response recordUpsert(WifiState& state, const Json& body, const Change& change) {
  auto recordField = body.find("record");
  if (recordField == body.end() || !recordField->is_object())
    return refusal(400, messages::text(messages::kRecordMissing));
  Json record = *recordField;
  std::string id = textField(record, "id");
  if (id.empty()) return refusal(400, messages::text(messages::kRecordIdMissing));
  auto base = nonNegativeInteger(body, "base_version");
  if (base && *base > limits::kMaxVersion) return refusal(400, messages::text(messages::kVersionOutOfRange));
  bool force = isTrue(body, "force");

  Json& list = state.tables[change.table];
  if (!list.is_array()) list = Json::array();
  Json* stored = findRecord(list, id);
  std::uint64_t version = 1;
  std::string createdAt = change.now;
  // The operation wrote this very record already: a re-send older than the
  // remembered ids.
  if (stored != nullptr && textField(*stored, "op_uuid") == change.opUuid) return alreadyRecorded(state);
  // Without a base the device never saw the stored record (a creation sent again long
  // after): like an edit of an older version, it is a conflict.
  if (!force && stored != nullptr && (!base || *base < storedVersion(*stored))) return conflictWith(state, *stored);
  // Two versions can carry the same number (one written here, another on the owner's
  // computer): a device that names the operation it started from edits that very version
  // only. A version chosen in a conflict that names the one it was chosen over holds over
  // that one only: written over or deleted since, forcing would lose a change nobody saw.
  if (!force || !textField(body, "base_op_uuid").empty()) {
    if (stored != nullptr && builtOnAnother(body, *stored)) return conflictWith(state, *stored);
    if (stored == nullptr) {
      if (const Json* tombstone = findTombstone(state.tombstones, change.table, id))
        return deletedElsewhere(state, *tombstone);
    }
  }
  Json queued = {{"op_uuid", change.opUuid}, {"type", "upsert"}, {"table", change.table}};
  noteBase(queued, stored);
  if (stored != nullptr) {
    std::uint64_t current = storedVersion(*stored);
    std::uint64_t from = std::max(current, base.value_or(0));
    if (from >= limits::kMaxVersion) return refusal(400, messages::text(messages::kVersionOutOfRange));
    version = from + 1;
    createdAt = textField(*stored, "cree_le", change.now);
  }
  record["version_enregistrement"] = version;
  record["op_uuid"] = change.opUuid;
  record["cree_le"] = createdAt;
  record["modifie_le"] = change.now;
  // Whether a record is a sample or a practice record is the owner's to say:
  // samples leave the indicators and are deleted without a trace.
  record["est_exemple"] = stored != nullptr && isTrue(*stored, "est_exemple");
  record["est_formation"] = stored != nullptr && isTrue(*stored, "est_formation");
  if (stored != nullptr) {
    *stored = record;
  } else {
    list.push_back(record);
  }
  removeTombstones(state.tombstones, change.table, id);
  queued["record"] = record;
  queued["utilisateur"] = change.author;
  recordChange(state, change.opUuid, std::move(queued));
  return jsonAnswer(200, Json{{"ok", true}, {"record", record}, {"revision", state.revision}});
}

}  // namespace

std::string isoTime(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

Response mutateRoute(WifiState& state, const std::string& token, const Json& body) {
  auto check = checkSession(state, token);
  if (auto* refused = std::get_if<Response>(&check)) return std::move(*refused);
  const Json& account = std::get<AcceptedSession>(check).account;

  std::string role = textField(account, "role", "lecteur");
  std::string type = textField(body, "type");
  Change change{
      textField(body, "table"), textField(body, "op_uuid"), textField(account, "identifiant", "collab"), {}};

  if (!listed(kWritingRoles, role)) return refusal(403, messages::text(messages::kReadOnlyRole));
  if (type == "delete" && !listed(kDeletingRoles, role))
    return refusal(403, messages::text(messages::kDeletionNotAllowed));
  // An id longer than any UUID form would be kept in memory and in the state file.
  if (change.table.empty() || change.opUuid.empty() || change.opUuid.size() > limits::kMaxOpUuidLength) {
    return refusal(400, messages::text(messages::kChangeIncomplete));
  }
  if (alreadyApplied(state, change.opUuid)) {
    return jsonAnswer(200, Json{{"ok", true}, {"idempotent", true}, {"revision", state.revision}});
  }
  // Only the module tables the owner's page published may be written from outside.
  if (!state.tables.contains(change.table)) return refusal(400, messages::text(messages::kUnknownTable));
  change.now = isoTime(state.now());
  if (type == "delete") return recordDeletion(state, body, change);
  if (type == "upsert") return recordUpsert(state, body, change);
  return refusal(400, messages::text(messages::kUnknownChangeType));
}

namespace {

enum class Handover { TakeOut, KeepUntilAcknowledged };

Json handOver(WifiRuntime& runtime, Handover handover) {
  Json answer;
  {
    std::lock_guard lock(runtime.mutex);
    WifiState& state = runtime.state;
    bool takeOut = handover == Handover::TakeOut && !state.mutations.empty();
    answer = {{"mutations", takeOut ? std::exchange(state.mutations, Json::array()) : state.mutations},
              {"comptes_maj", state.accountsChanged ? state.comptes : Json(nullptr)},
              {"invitations_maj", state.invitationsChanged ? state.invitations : Json(nullptr)},
              {"sessions", activeSessions(state)},
              {"revision", state.revision}};
    // What was handed over is no longer replayed over the owner's snapshots, and
    // accounts and invitations are taken from them again: the next snapshot must
    // be applied in full even when its text is the one published before.
    if (takeOut || state.accountsChanged || state.invitationsChanged) state.publishedDigest.clear();
    state.accountsChanged = false;
    state.invitationsChanged = false;
    if (takeOut) writeStateFile(state);
  }
  flushStateFile(runtime.state);
  return answer;
}

}  // namespace

Json pullMutations(WifiRuntime& runtime) { return handOver(runtime, Handover::TakeOut); }

Json readMutations(WifiRuntime& runtime) { return handOver(runtime, Handover::KeepUntilAcknowledged); }

Json acknowledgeMutations(WifiRuntime& runtime, const std::vector<std::string>& opUuids) {
  Json answer;
  {
    std::lock_guard lock(runtime.mutex);
    WifiState& state = runtime.state;
    auto& queue = state.mutations.get_ref<Json::array_t&>();
    auto acknowledged = [&](const Json& change) {
      return std::find(opUuids.begin(), opUuids.end(), textField(change, "op_uuid")) != opUuids.end();
    };
    auto kept = std::remove_if(queue.begin(), queue.end(), acknowledged);
    bool removed = kept != queue.end();
    queue.erase(kept, queue.end());
    if (removed) {
      // The owner's next snapshot holds those changes: it must replace what
      // their replay showed, even when its text is the one published before.
      state.publishedDigest.clear();
      writeStateFile(state);
    }
    answer = {{"ok", true}, {"restantes", queue.size()}};
  }
  flushStateFile(runtime.state);
  return answer;
}

}  // namespace kuvela::wifi
