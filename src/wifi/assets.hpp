#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kuvela::wifi {

struct StaticFile {
  std::string bytes;
  std::string contentType;
};

// The host's embedded asset set, looked up by a path without leading "/".
// Its own fallbacks apply (path + ".html", path + "/index.html", "index.html").
using AssetLookup = std::function<std::optional<StaticFile>(const std::string& path)>;

// The page embedded in this executable, the one the main window shows.
AssetLookup embeddedAssetLookup();

}  // namespace kuvela::wifi
