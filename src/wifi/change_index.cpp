/*
 * Records, per change key, the revision at which a record or deletion marker last changed. Changes
 * are noted one by one or found by diffing two JSON table objects or marker lists by id. A key
 * joins table and id with a NUL byte, and splitChangeKey splits it at the first NUL. startOver
 * clears both maps and sets the floor, so later queries describe only revisions after it.
 */
#include "wifi/change_index.hpp"

#include <unordered_set>

namespace kuvela::wifi {

namespace {

const Json* idOf(const Json& element) {
  if (!element.is_object()) return nullptr;
  auto found = element.find("id");
  // An id that is not a string counts as no id at all.
  return found != element.end() && found->is_string() ? &*found : nullptr;
}

// Elements of one list by id; elements without a text id cannot be named in a
// change and are left out.
std::unordered_map<std::string_view, const Json*> byId(const Json& list) {
  std::unordered_map<std::string_view, const Json*> found;
  if (!list.is_array()) return found;
  found.reserve(list.size());
  for (const auto& element : list) {
    // With a repeated id, emplace keeps the first element. The string_view keys point into the
    // list itself, so the map must not outlive it.
    if (const Json* id = idOf(element)) found.emplace(id->get_ref<const std::string&>(), &element);
  }
  return found;
}

std::unordered_map<std::string, const Json*> tombstonesByKey(const Json& list) {
  std::unordered_map<std::string, const Json*> found;
  if (!list.is_array()) return found;
  for (const auto& tombstone : list) {
    if (!tombstone.is_object()) continue;
    // Markers are keyed by their table and id text fields; when a key repeats, the last marker
    // wins.
    found[changeKey(textField(tombstone, "table"), textField(tombstone, "id"))] = &tombstone;
  }
  return found;
}

// A shared empty list stands for a table missing from one side, so the diff sees all of that
// table's records as added or removed.
const Json kNoList = Json::array();

const Json& listIn(const Json& tables, const std::string& table) {
  if (!tables.is_object()) return kNoList;
  auto found = tables.find(table);
  return found == tables.end() ? kNoList : *found;
}

}  // namespace

std::string changeKey(const std::string& table, const std::string& id) {
  std::string key;
  key.reserve(table.size() + 1 + id.size());
  key.append(table).push_back('\0');
  key.append(id);
  return key;
}

std::pair<std::string, std::string> splitChangeKey(const std::string& key) {
  auto separator = key.find('\0');
  // When there is no separator, find gives npos and npos + 1 wraps to zero, so both parts are the
  // whole key.
  return {key.substr(0, separator), key.substr(separator + 1)};
}

void ChangeIndex::noteRecord(const std::string& table, const std::string& id, std::uint64_t revision) {
  records_[changeKey(table, id)] = revision;
}

void ChangeIndex::noteTombstone(const std::string& table, const std::string& id, std::uint64_t revision) {
  tombstones_[changeKey(table, id)] = revision;
}

std::size_t ChangeIndex::noteTablesDiff(const Json& before, const Json& after, std::uint64_t revision) {
  std::unordered_set<std::string> tables;
  for (const Json* side : {&before, &after}) {
    if (!side->is_object()) continue;
    for (const auto& [name, list] : side->items()) tables.insert(name);
  }
  std::size_t noted = 0;
  for (const auto& table : tables) {
    const Json& old = listIn(before, table);
    const Json& now = listIn(after, table);
    // The same list object (a table the change left alone) cannot differ.
    if (&old == &now) continue;
    auto oldById = byId(old);
    auto nowById = byId(now);
    for (const auto& [id, element] : nowById) {
      auto was = oldById.find(id);
      // A record is noted when it is new, or when its JSON differs from the old element under the
      // same id.
      if (was == oldById.end() || *was->second != *element) {
        noteRecord(table, std::string(id), revision);
        ++noted;
      }
    }
    // Records present only before are noted too: their absence is the change a device must learn.
    for (const auto& [id, element] : oldById) {
      if (!nowById.contains(id)) {
        noteRecord(table, std::string(id), revision);
        ++noted;
      }
    }
  }
  return noted;
}

std::size_t ChangeIndex::noteTombstonesDiff(const Json& before, const Json& after, std::uint64_t revision) {
  auto old = tombstonesByKey(before);
  auto now = tombstonesByKey(after);
  std::size_t noted = 0;
  for (const auto& [key, tombstone] : now) {
    auto was = old.find(key);
    if (was == old.end() || *was->second != *tombstone) {
      tombstones_[key] = revision;
      ++noted;
    }
  }
  for (const auto& [key, tombstone] : old) {
    if (!now.contains(key)) {
      tombstones_[key] = revision;
      ++noted;
    }
  }
  return noted;
}

void ChangeIndex::startOver(std::uint64_t revision) {
  records_.clear();
  tombstones_.clear();
  floor_ = revision;
}

}  // namespace kuvela::wifi
