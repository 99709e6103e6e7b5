#pragma once

#include <filesystem>
#include <optional>

#include "wifi/state.hpp"

namespace kuvela::wifi {

// <data>/KUVELA/<package folder>/wifi_state.json; nothing when the data folder is unknown.
std::optional<std::filesystem::path> stateFilePath(const WifiState& state);

// Under the state lock: stages the file's new content. Failures to write it
// leave the server working from memory.
void writeStateFile(WifiState& state);
// Without the state lock, before the answer that follows the change is sent.
void flushStateFile(WifiState& state);
// Under the state lock: sessions, applied and pending changes and revision
// from the file, after whatever is staged has reached it.
void restoreStateFile(WifiState& state);

}  // namespace kuvela::wifi
