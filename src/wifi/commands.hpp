#pragma once

#include "host/command_table.hpp"
#include "wifi/runtime.hpp"

namespace kuvela::wifi {

// Adds the six Wi-Fi commands, all bound to the one shared runtime.
void registerWifiCommands(host::CommandTable& table, WifiRuntime& runtime);

}  // namespace kuvela::wifi
