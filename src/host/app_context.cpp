#include "host/app_context.hpp"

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

AppContext assembleAppContext(std::span<const assets::EmbeddedAsset> assets) {
  auto* entry = assets::findAsset(assets, "index.html");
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
