#include "host/command_registry.hpp"

#include "files/file_commands.hpp"

namespace kuvela::host {

std::shared_ptr<const CommandTable> buildCommandTable() {
  auto table = std::make_shared<CommandTable>();
  files::registerFileCommands(*table);
  return table;
}

}  // namespace kuvela::host
