/*
 * Finds, replaces and removes records by string id in JSON arrays, and tombstones by table and id.
 * hasId matches only object elements whose id is a string equal byte for byte. Removal drops every
 * match, while upsertById replaces the first match only and appends when there is none. Both
 * removals need an array, as get_ref throws otherwise.
 */
#include "wifi/record_lists.hpp"

#include <algorithm>

namespace kuvela::wifi {

bool hasId(const Json& element, const std::string& id) {
  if (!element.is_object()) return false;
  auto found = element.find("id");
  return found != element.end() && found->is_string() && found->get_ref<const std::string&>() == id;
}

void removeById(Json& list, const std::string& id) {
  auto& items = list.get_ref<Json::array_t&>();
  items.erase(std::remove_if(items.begin(), items.end(), [&](const Json& item) { return hasId(item, id); }),
              items.end());
}

void upsertById(Json& list, const Json& record, const std::string& id) {
  for (auto& element : list) {
    if (hasId(element, id)) {
      element = record;
      return;
    }
  }
  list.push_back(record);
}

bool isTombstoneOf(const Json& tombstone, const std::string& table, const std::string& id) {
  return textField(tombstone, "table") == table && textField(tombstone, "id") == id;
}

// Returns the first matching tombstone, as a pointer into the list.
const Json* findTombstone(const Json& tombstones, const std::string& table, const std::string& id) {
  for (const auto& tombstone : tombstones) {
    if (isTombstoneOf(tombstone, table, id)) return &tombstone;
  }
  return nullptr;
}

void removeTombstones(Json& tombstones, const std::string& table, const std::string& id) {
  auto& items = tombstones.get_ref<Json::array_t&>();
  items.erase(std::remove_if(items.begin(), items.end(),
                             [&](const Json& t) { return isTombstoneOf(t, table, id); }),
              items.end());
}

}  // namespace kuvela::wifi
