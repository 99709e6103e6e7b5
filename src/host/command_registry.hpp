#pragma once

#include <memory>

#include "host/command_table.hpp"
#include "transfer/transfer.hpp"

namespace kuvela::wifi {
class WifiRuntime;
}

namespace kuvela::host {

// Every command the page can call, registered in this one place. Given the
// shared Wi-Fi runtime, the six Wi-Fi commands are registered too. The update
// commands reach the publisher by `publisherRoute` (empty: the normal route).
std::shared_ptr<const CommandTable> buildCommandTable(wifi::WifiRuntime* wifi = nullptr,
                                                      const transfer::TransferRoute& publisherRoute = {});

}  // namespace kuvela::host
