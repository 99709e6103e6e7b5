#include "host/command_registry.hpp"

#include "files/file_commands.hpp"
#include "wifi/commands.hpp"

namespace kuvela::host {

std::shared_ptr<const CommandTable> buildCommandTable(wifi::WifiRuntime* wifi) {
  auto table = std::make_shared<CommandTable>();
  files::registerFileCommands(*table);
  if (wifi != nullptr) wifi::registerWifiCommands(*table, *wifi);
  return table;
}

}  // namespace kuvela::host
