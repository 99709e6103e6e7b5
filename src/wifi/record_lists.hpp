#pragma once

#include <string>

#include "wifi/json_fields.hpp"

namespace kuvela::wifi {

// Lists of records (or accounts) found by their text `id`.
bool hasId(const Json& element, const std::string& id);
void removeById(Json& list, const std::string& id);
void upsertById(Json& list, const Json& record, const std::string& id);

// Deletion markers are named by their table and record id.
bool isTombstoneOf(const Json& tombstone, const std::string& table, const std::string& id);
const Json* findTombstone(const Json& tombstones, const std::string& table, const std::string& id);
void removeTombstones(Json& tombstones, const std::string& table, const std::string& id);

}  // namespace kuvela::wifi
