/*
 * Builds the AppContext the window opens with, placing its storage and cache folders below one
 * application folder, and fits the configured window size to the monitor.
 */
#include "host/app_context.hpp"

#include <algorithm>
#include <stdexcept>

#include "host/content_policy.hpp"
#include "platform/paths.hpp"

namespace kuvela::host {
namespace {

std::filesystem::path applicationDataFolder() {
  auto base = platform::dataFolder().value_or(platform::temporaryFolder());
  return base / "kuvela-centre-soins";
}

}  // namespace

WindowSize fitWindowToWorkArea(const WindowConfig& config, std::optional<WindowSize> workArea) {
  WindowSize size{config.width, config.height};
  if (!workArea || workArea->width <= 0 || workArea->height <= 0) return size;
  // Each side is capped by the work area, then raised to the minimum, so the minimum wins: a
  // 1366x768 area gives 1200x768, and an area 300 pixels high gives a height of 560.
  size.width = std::max(config.minWidth, std::min(size.width, workArea->width));
  size.height = std::max(config.minHeight, std::min(size.height, workArea->height));
  return size;
}

AppContext assembleAppContext(std::span<const assets::EmbeddedAsset> assets) {
  auto* entry = assets::findAsset(assets, "index.html");
  // The path is compared too, because findAsset could return another entry, such as
  // "index.html.html", when no exact "index.html" exists.
  if (entry == nullptr || entry->path != "index.html") {
    throw std::runtime_error("la page embarquée ne contient pas index.html");
  }
  AppContext context;
  context.contentSecurityPolicy = contentSecurityPolicy();
  context.assets = assets;
  context.storageFolder = applicationDataFolder() / "webview";
  context.cacheFolder = applicationDataFolder() / "cache";
  return context;
}

}  // namespace kuvela::host
