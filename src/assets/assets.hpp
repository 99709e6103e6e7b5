#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kuvela::assets {

// One file of the page build, stored zstd-compressed in the executable.
struct EmbeddedAsset {
  std::string_view path;  // relative to the page root, e.g. "assets/index.js"
  const unsigned char* compressed;
  std::size_t compressedSize;
  std::size_t size;
};

struct Asset {
  std::string path;
  std::string contentType;
  std::string body;
};

// The table generated from the page build at compile time.
std::span<const EmbeddedAsset> embeddedAssets();

std::string_view contentTypeFor(std::string_view path);

// The entry answering a request path, tried in this order: the path, the
// path + ".html", the path + "/index.html", and finally "index.html".
// Nothing only when the table has no "index.html" either.
const EmbeddedAsset* findAsset(std::span<const EmbeddedAsset> table, std::string_view requestPath);

// Finds and decompresses; nothing when not found or the data is damaged.
std::optional<Asset> loadAsset(std::span<const EmbeddedAsset> table, std::string_view requestPath);

}  // namespace kuvela::assets
