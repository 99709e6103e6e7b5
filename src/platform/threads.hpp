#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kuvela::platform {

// Runs `work` on a new thread with the given stack size and waits for it.
// Answers the system error text when the thread could not be created.
std::optional<std::string> runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work);

}  // namespace kuvela::platform
