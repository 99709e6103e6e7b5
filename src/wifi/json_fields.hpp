#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kuvela::wifi {

using Json = nlohmann::json;

// Small readers for the generic JSON objects the server passes through: they
// read one key and never throw, whatever the object holds.
std::string textField(const Json& object, const char* key, const std::string& fallback = {});
bool isTrue(const Json& object, const char* key);
bool hasText(const Json& object, const char* key);
std::optional<std::int64_t> integerField(const Json& object, const char* key);
std::optional<std::uint64_t> nonNegativeInteger(const Json& object, const char* key);

// Request bodies: invalid, empty, too deeply nested or non-object text counts as
// an empty object.
Json parseBodyObject(std::string_view text);

// Text parsed as JSON, or nothing. Nesting is bounded so that no later
// copy, comparison or serialisation can run out of stack.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);

// An upper bound of the memory parsing the text takes: the text twice (the
// parser's buffer and the strings it keeps) and a fixed cost per value.
std::size_t parsedSizeEstimate(std::string_view text);

// Compact, keys in ascending byte order, invalid UTF-8 replaced.
std::string compact(const Json& value);

}  // namespace kuvela::wifi
