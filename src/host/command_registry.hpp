#pragma once

#include <memory>

#include "host/command_table.hpp"

namespace kuvela::host {

// Every command the page can call, registered in this one place.
std::shared_ptr<const CommandTable> buildCommandTable();

}  // namespace kuvela::host
