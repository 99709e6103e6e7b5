/*
 * Serves the assets embedded in the program as static files, through the asset table that
 * assets::embeddedAssets returns.
 */
#include "assets/assets.hpp"
#include "wifi/assets.hpp"

namespace kuvela::wifi {

AssetLookup embeddedAssetLookup() {
  return [](const std::string& path) -> std::optional<StaticFile> {
    auto asset = assets::loadAsset(assets::embeddedAssets(), path);
    if (!asset) return std::nullopt;
    return StaticFile{std::move(asset->body), std::move(asset->contentType)};
  };
}

}  // namespace kuvela::wifi
