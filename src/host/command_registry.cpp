/*
 * Builds the shared, read-only table of page commands. File and update commands are always
 * registered, and the Wi-Fi commands only when a runtime is given.
 */
#include "host/command_registry.hpp"

#include "files/file_commands.hpp"
#include "updates/update_commands.hpp"
#include "wifi/commands.hpp"

namespace kuvela::host {

std::shared_ptr<const CommandTable> buildCommandTable(wifi::WifiRuntime* wifi,
                                                      const transfer::TransferRoute& publisherRoute) {
  auto table = std::make_shared<CommandTable>();
  // Each group registers through CommandTable::add, which throws on a repeated name, so no two
  // groups may share a command name.
  files::registerFileCommands(*table);
  updates::registerUpdateCommands(*table, publisherRoute);
  if (wifi != nullptr) wifi::registerWifiCommands(*table, *wifi);
  return table;
}

}  // namespace kuvela::host
