/*
 * Builds incremental snapshot answers and keeps the change index current. deltaBase checks a
 * device's revision tag. deltaBody turns the index's keys changed after that revision into current
 * records, absent ids, current markers and withdrawn marker keys. noteRecordedChange and
 * noteSnapshotChanges feed the index after each raise of the revision. A partial snapshot passes
 * partialRefusal and then layOverTables, which edits the tables in place and returns the prior
 * versions; recordsLaidOver then reports the named records as they now stand.
 */
#include "wifi/delta.hpp"

#include <charconv>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "wifi/session_rules.hpp"

namespace kuvela::wifi {

namespace {

// Only above this many changed records may a snapshot start the index over; smaller diffs are
// always kept, whatever share of the records they are.
constexpr std::size_t kFewChanges = 1000;

using IdsByTable = std::unordered_map<std::string, std::unordered_set<std::string>>;

const std::string* idText(const Json& element) {
  if (!element.is_object()) return nullptr;
  auto found = element.find("id");
  return found != element.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

Json keyObject(const std::string& table, const std::string& id) { return Json{{"table", table}, {"id", id}}; }

// Elements of `list` whose id is in `ids`; the ids found leave the set.
Json takeNamed(const Json& list, std::unordered_set<std::string>& ids) {
  Json found = Json::array();
  if (!list.is_array()) return found;
  for (const auto& element : list) {
    if (ids.empty()) break;
    const std::string* id = idText(element);
    // Erasing removes the id, so a repeated id in the list is taken only once. Ids still left
    // afterwards are ones the table does not hold.
    if (id && ids.erase(*id) > 0) found.push_back(element);
  }
  return found;
}

const Json& tableList(const WifiState& state, const std::string& table) {
  static const Json kNone = Json::array();
  auto found = state.tables.find(table);
  return found == state.tables.end() ? kNone : *found;
}

IdsByTable idsNamedBy(const Json& snapshot) {
  IdsByTable named;
  if (auto tables = snapshot.find("tables"); tables != snapshot.end() && tables->is_object()) {
    for (const auto& [table, list] : tables->items()) {
      if (!list.is_array()) continue;
      for (const auto& record : list) {
        if (const std::string* id = idText(record)) named[table].insert(*id);
      }
    }
  }
  // Ids under retires count as named only when both table and id are non-empty texts.
  if (auto removed = snapshot.find("retires"); removed != snapshot.end() && removed->is_array()) {
    for (const auto& key : *removed) {
      std::string table = textField(key, "table");
      std::string id = textField(key, "id");
      if (!table.empty() && !id.empty()) named[table].insert(id);
    }
  }
  return named;
}

const Json& changedTables(const Json& snapshot) {
  static const Json kNoTables = Json::object();
  auto found = snapshot.find("tables");
  return found != snapshot.end() && found->is_object() ? *found : kNoTables;
}

// The records a snapshot gives for one table by id, the last of any repeated id.
std::unordered_map<std::string_view, const Json*> latestById(const Json& tables, const std::string& table) {
  std::unordered_map<std::string_view, const Json*> found;
  auto list = tables.find(table);
  if (list == tables.end() || !list->is_array()) return found;
  for (const auto& record : *list) {
    if (const std::string* id = idText(record)) found[*id] = &record;
  }
  return found;
}

}  // namespace

std::optional<std::uint64_t> deltaBase(const WifiState& state, std::string_view depuis) {
  // With start tag T, "r42-T" gives 42. "r-T" fails the length check, since at least one digit is
  // required. A tag from another start, a revision past the server's, or one below the floor gets
  // the whole snapshot.
  std::string suffix = "-" + state.startTag;
  if (depuis.size() < 2 + suffix.size() || depuis.front() != 'r' || !depuis.ends_with(suffix)) return std::nullopt;
  std::string_view digits = depuis.substr(1, depuis.size() - 1 - suffix.size());
  std::uint64_t since = 0;
  // from_chars must consume every digit; a sign, a space or an overflow rejects the tag.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), since);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (since > state.revision || since < state.changes.floor()) return std::nullopt;
  return since;
}

std::string deltaBody(const WifiState& state, std::uint64_t since, const Json& account) {
  IdsByTable wanted;
  state.changes.recordsAfter(since, [&](const std::string& key) {
    auto [table, id] = splitChangeKey(key);
    wanted[table].insert(std::move(id));
  });
  Json tables = Json::object();
  Json gone = Json::array();
  for (auto& [table, ids] : wanted) {
    // takeNamed removes the ids it finds. The ids left over are records the index names but the
    // table no longer holds, and they are reported under supprimes.
    Json found = takeNamed(tableList(state, table), ids);
    if (!found.empty()) tables[table] = std::move(found);
    for (const auto& id : ids) gone.push_back(keyObject(table, id));
  }

  std::unordered_set<std::string> markers;
  state.changes.tombstonesAfter(since, [&](const std::string& key) { markers.insert(key); });
  Json tombstones = Json::array();
  if (!markers.empty()) {
    // Each current marker whose key changed after since is sent and leaves the set. Keys still
    // left name markers that are gone, and they are sent as withdrawn.
    for (const auto& tombstone : state.tombstones) {
      if (markers.erase(changeKey(textField(tombstone, "table"), textField(tombstone, "id"))) > 0)
        tombstones.push_back(tombstone);
    }
  }
  Json withdrawn = Json::array();
  for (const auto& key : markers) {
    auto [table, id] = splitChangeKey(key);
    withdrawn.push_back(keyObject(table, id));
  }

  Json body = {{"compte", accountForCollaborators(account)},
               {"delta", true},
               {"depuis", since},
               {"ok", true},
               {"revision", state.revision},
               {"supprimes", std::move(gone)},
               {"tables", std::move(tables)},
               {"tombstones", std::move(tombstones)},
               {"tombstones_retires", std::move(withdrawn)}};
  // The structure goes into the answer only when its revision is newer than since.
  if (state.structureRevision > since) body["structure"] = state.structure;
  return compact(body);
}

void noteRecordedChange(WifiState& state, const Json& queued) {
  std::string table = textField(queued, "table");
  std::string id = textField(queued, "type") == "delete" ? textField(queued, "id")
                                                          : textField(queued.value("record", Json::object()), "id");
  state.changes.noteRecord(table, id, state.revision);
  // Noting the key as both kinds makes the next delta send the record or report it gone, and send
  // its marker or report it withdrawn.
  state.changes.noteTombstone(table, id, state.revision);
}

void noteSnapshotChanges(WifiState& state, const Json& oldTables, const Json& oldTombstones,
                         const Json& oldStructure) {
  std::uint64_t revision = state.revision;
  if (oldStructure != state.structure) state.structureRevision = revision;
  state.changes.noteTombstonesDiff(oldTombstones, state.tombstones, revision);
  // Without an old tables object there is nothing to diff records against, so only structure and
  // marker changes are noted.
  if (!oldTables.is_object()) return;
  std::size_t records = 0;
  for (const auto& [name, list] : state.tables.items()) records += list.size();
  // For example, 1500 noted changes among 2500 records start over (1500 > 1000 and 3000 >= 2500),
  // while 1500 among 4000 are kept.
  std::size_t noted = state.changes.noteTablesDiff(oldTables, state.tables, revision);
  // Sending most of the records as changes would cost more than the whole snapshot.
  if (noted > kFewChanges && noted * 2 >= records) state.changes.startOver(revision);
}

bool isPartialSnapshot(const Json& snapshot) { return snapshot.is_object() && isTrue(snapshot, "partiel"); }

std::optional<std::string> partialRefusal(const WifiState& state, const Json& snapshot) {
  // After a restart of the server, or before any whole snapshot, the owner's
  // page does not know what the server holds: it must send everything.
  if (!state.holdsWholeSnapshot || textField(snapshot, "etat_base") != state.startTag)
    return "Snapshot partiel refusé : le serveur attend le snapshot complet.";
  return std::nullopt;
}

Json recordsNamedBy(const WifiState& state, const Json& snapshot) {
  Json found = Json::object();
  for (auto& [table, ids] : idsNamedBy(snapshot)) found[table] = takeNamed(tableList(state, table), ids);
  return found;
}

Json layOverTables(WifiState& state, const Json& snapshot) {
  IdsByTable gone;
  if (auto removed = snapshot.find("retires"); removed != snapshot.end() && removed->is_array()) {
    for (const auto& key : *removed) gone[textField(key, "table")].insert(textField(key, "id"));
  }
  const Json& changed = changedTables(snapshot);
  std::unordered_set<std::string> tables;
  for (const auto& [table, list] : changed.items()) tables.insert(table);
  for (const auto& [table, ids] : gone) tables.insert(table);

  Json before = Json::object();
  for (const auto& table : tables) {
    // operator[] creates a missing table, and a value that is not an array is replaced by an empty
    // list.
    Json& list = state.tables[table];
    if (!list.is_array()) list = Json::array();
    auto& items = list.get_ref<Json::array_t&>();
    auto incoming = latestById(changed, table);
    std::unordered_set<std::string> leaving = gone[table];
    Json& replaced = before[table] = Json::array();
    // One pass that stops once every named record was met: a busy centre's table is
    // a hundred thousand records, and a push names a few.
    std::vector<std::size_t> leavingAt;
    std::size_t unmet = incoming.size() + leaving.size();
    for (std::size_t i = 0; i < items.size() && unmet > 0; ++i) {
      const std::string* id = idText(items[i]);
      if (!id) continue;
      // An id that is both changed and retired counts as changed, because incoming is checked
      // first.
      if (auto newer = incoming.find(*id); newer != incoming.end()) {
        // The new record takes the old one's slot, which keeps table order, and the old record
        // goes into replaced.
        replaced.push_back(std::exchange(items[i], *newer->second));
        incoming.erase(newer);
        --unmet;
      } else if (leaving.erase(*id) > 0) {
        replaced.push_back(items[i]);
        leavingAt.push_back(i);
        --unmet;
      }
    }
    // Removal runs from the highest index down, so each erase leaves the indexes still to erase
    // unshifted.
    for (auto at = leavingAt.rbegin(); at != leavingAt.rend(); ++at) items.erase(items.begin() + static_cast<std::ptrdiff_t>(*at));
    // Changed records not met in the table are appended in the snapshot's order, each id once,
    // using the last version given for that id.
    for (const auto& record : changed.value(table, Json::array())) {
      const std::string* id = idText(record);
      if (!id) continue;
      if (auto newer = incoming.find(*id); newer != incoming.end()) {
        items.push_back(*newer->second);
        incoming.erase(newer);
      }
    }
  }
  state.tablesChanged();
  return before;
}

Json recordsLaidOver(const WifiState& state, const Json& snapshot) {
  auto named = idsNamedBy(snapshot);
  // A pending change of a named record was replayed over it: read what the table holds.
  for (const auto& change : state.mutations) {
    std::string table = textField(change, "table");
    std::string id = textField(change, "type") == "delete" ? textField(change, "id")
                                                            : textField(change.value("record", Json::object()), "id");
    // A single named pending change is enough to fall back to reading the tables.
    if (auto ids = named.find(table); ids != named.end() && ids->second.contains(id))
      return recordsNamedBy(state, snapshot);
  }
  const Json& changed = changedTables(snapshot);
  Json after = Json::object();
  for (const auto& [table, ids] : named) {
    Json& list = after[table] = Json::array();
    // Otherwise the named records are exactly those the snapshot sent; a table named only under
    // retires gets an empty list.
    for (const auto& [id, record] : latestById(changed, table)) list.push_back(*record);
  }
  return after;
}

}  // namespace kuvela::wifi
