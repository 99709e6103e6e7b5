#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "assets/assets.hpp"

namespace kuvela::host {

struct WindowConfig {
  std::string label = "main";
  std::string title = "Kuvela Centre Soins Pro";
  int width = 1200;
  int height = 800;
  int minWidth = 360;
  int minHeight = 560;
};

// Everything the window needs, fixed before it opens.
struct AppContext {
  std::string productName = "Kuvela Centre Soins Pro";
  std::string version = "2.1.0";
  std::string publisher = "KUVELA";
  WindowConfig window;
  std::string contentSecurityPolicy;
  std::span<const assets::EmbeddedAsset> assets;
  std::filesystem::path storageFolder;  // IndexedDB and localStorage of the web view
  std::filesystem::path cacheFolder;
};

// Throws std::runtime_error when the embedded page is unusable.
AppContext assembleAppContext(std::span<const assets::EmbeddedAsset> assets);

}  // namespace kuvela::host
