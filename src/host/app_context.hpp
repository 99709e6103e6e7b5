#pragma once

#include <filesystem>
#include <optional>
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

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The configured size, shrunk to fit the monitor's work area (a 1366x768 laptop has less
// than 800 px below its panels) but never below the minimum size. Without a known work
// area the configured size stands.
WindowSize fitWindowToWorkArea(const WindowConfig& config, std::optional<WindowSize> workArea);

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
