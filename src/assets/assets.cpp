/*
 * Maps request paths onto the embedded asset table and turns a found entry into a decompressed,
 * typed Asset. loadAsset calls findAsset, which strips leading slashes and tries the exact path,
 * then a ".html" suffix, then a folder index, and finally the root "index.html". The content type
 * comes from the found entry's own path, not the request. unpackAsset then fills a body already
 * sized to the entry's uncompressed size.
 */
#include "assets/assets.hpp"

#include <array>
#include <utility>

#include "assets/unpack.hpp"

namespace kuvela::assets {
namespace {

// Extensions are matched in full and case-sensitively, so "logo.PNG" falls through to the
// octet-stream default.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".wasm", "application/wasm"},
}};

const EmbeddedAsset* findExact(std::span<const EmbeddedAsset> table, std::string_view path) {
  for (const auto& asset : table) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

}  // namespace

std::string_view contentTypeFor(std::string_view path) {
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  // The dot only counts when it comes after the last slash, so "v1.2/readme" has no extension and
  // gets the default type.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    auto extension = path.substr(dot);
    for (const auto& [known, type] : kContentTypes) {
      if (extension == known) return type;
    }
  }
  return "application/octet-stream";
}

const EmbeddedAsset* findAsset(std::span<const EmbeddedAsset> table, std::string_view requestPath) {
  while (requestPath.starts_with('/')) requestPath.remove_prefix(1);
  std::string path(requestPath);
  if (!path.empty()) {
    if (auto* asset = findExact(table, path)) return asset;
    if (auto* asset = findExact(table, path + ".html")) return asset;
    // For "docs" and "docs/" alike, the name tried here is "docs/index.html".
    auto folder = path.ends_with('/') ? path : path + "/";
    if (auto* asset = findExact(table, folder + "index.html")) return asset;
  }
  return findExact(table, "index.html");
}

std::optional<Asset> loadAsset(std::span<const EmbeddedAsset> table, std::string_view requestPath) {
  const EmbeddedAsset* found = findAsset(table, requestPath);
  if (found == nullptr) return std::nullopt;
  Asset asset{std::string(found->path), std::string(contentTypeFor(found->path)),
              std::string(found->size, '\0')};
  if (!unpackAsset(*found, asset.body)) return std::nullopt;
  return asset;
}

}  // namespace kuvela::assets
