/*
 * Reads typed values out of JSON objects without throwing, and parses text with a bound on
 * nesting. The readers return the fallback, false or nothing when the object is not an object,
 * lacks the key or holds another type. structureOf scans the raw text once, skipping string
 * contents. This lets parseJson refuse deep text before the recursive parser sees it, and lets
 * parsedSizeEstimate turn the value count into a memory bound.
 */
#include "wifi/json_fields.hpp"

#include <algorithm>

#include "wifi/limits.hpp"

namespace kuvela::wifi {

namespace {

using limits::kMaxNesting;

// What the text's structure costs, read outside strings: how deep its
// containers nest, and how many values it holds at most (every value but the
// first follows a comma or opens a container).
struct Structure {
  int deepest = 0;
  // Starts at one, since a text with no comma or container still holds one value.
  std::size_t values = 1;
};

Structure structureOf(std::string_view text) {
  Structure structure;
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // A backslash hides the next character, so an escaped quote does not end the string, and
      // brackets inside strings are never counted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      structure.deepest = std::max(structure.deepest, ++depth);
      ++structure.values;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',') {
      ++structure.values;
    }
  }
  return structure;
}

}  // namespace

std::size_t parsedSizeEstimate(std::string_view text) {
  // Example: {"a":[1,2]} is 11 bytes with 4 counted values (the start, the brace, the bracket and
  // the comma), giving 22 + 4 × 192 = 790.
  return 2 * text.size() + structureOf(text).values * limits::kParsedBytesPerValue;
}

std::string textField(const Json& object, const char* key, const std::string& fallback) {
  if (!object.is_object()) return fallback;
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return fallback;
  return found->get<std::string>();
}

bool isTrue(const Json& object, const char* key) {
  if (!object.is_object()) return false;
  auto found = object.find(key);
  return found != object.end() && found->is_boolean() && found->get<bool>();
}

bool hasText(const Json& object, const char* key) { return !textField(object, key).empty(); }

std::optional<std::int64_t> integerField(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    // Values above INT64_MAX give nothing rather than wrapping negative; floats and strings give
    // nothing too.
    if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (found->is_number_integer()) return found->get<std::int64_t>();
  return std::nullopt;
}

std::optional<std::uint64_t> nonNegativeInteger(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  // Unsigned is tested first because nlohmann stores parsed non-negative integers as unsigned; a
  // negative integer gives nothing.
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(found->get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<Json> parseJson(std::string_view text, std::string* error) {
  if (structureOf(text).deepest > kMaxNesting) {
    if (error) *error = "imbrication trop profonde";
    return std::nullopt;
  }
  try {
    return Json::parse(text);
  } catch (const Json::exception& failure) {
    if (error) *error = failure.what();
    return std::nullopt;
  }
}

Json parseBodyObject(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return Json::object();
  return std::move(*parsed);
}

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace kuvela::wifi
