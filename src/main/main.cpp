// Start-up of the host: context, command table, window. Closing the window
// ends the process; the host saves nothing at exit.

#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "assets/assets.hpp"
#include "host/app_context.hpp"
#include "host/command_registry.hpp"
#include "host/desktop_window.hpp"
#include "platform/threads.hpp"
#include "updates/publisher.hpp"
#include "wifi/runtime.hpp"

namespace {

constexpr int kStartFailure = 101;
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

int startFailure(const std::string& error) {
  std::cerr << "Erreur au démarrage de l'application KUVELA : " << error << std::endl;
  return kStartFailure;
}

// Test options only: `--automation` lets WebKitWebDriver drive the window,
// and with it `--dossier-impression <folder>` sends prints to PDF files and
// the update keys of the test publisher are trusted.
kuvela::host::DesktopOptions desktopOptions(int argc, char** argv) {
  kuvela::host::DesktopOptions options;
  std::string printFolder;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    if (std::strcmp(argv[i], "--dossier-impression") == 0 && i + 1 < argc) printFolder = argv[++i];
  }
  if (options.automation) options.printFolder = printFolder;
  options.updateKeys = kuvela::updates::updateKeysForStart(options.automation);
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  kuvela::host::DesktopOptions options = desktopOptions(argc, argv);
  // The one Wi-Fi server state of the process, stopped until the page starts it.
  kuvela::wifi::WifiRuntime wifi{kuvela::wifi::embeddedAssetLookup()};

  std::optional<kuvela::host::AppContext> context;
  std::string contextError;
  auto threadError = kuvela::platform::runOnThreadWithStack(kContextStackBytes, [&] {
    try {
      context = kuvela::host::assembleAppContext(kuvela::assets::embeddedAssets());
    } catch (const std::exception& error) {
      contextError = error.what();
    }
  });
  if (threadError) return startFailure(*threadError);
  if (!context) return startFailure(contextError);

  auto commands =
      kuvela::host::buildCommandTable(&wifi, kuvela::updates::publisherRouteForStart(options.automation));

  if (auto error = kuvela::host::runDesktopWindow(*context, std::move(commands), options))
    return startFailure(*error);
  return 0;
}
