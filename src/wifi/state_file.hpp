#pragma once

#include <filesystem>
#include <optional>

#include "wifi/state.hpp"

namespace kuvela::wifi {

// <data>/KUVELA/<package folder>/wifi_state.json; nothing when the data folder is unknown.
std::optional<std::filesystem::path> stateFilePath(const WifiState& state);

// Both run under the state lock; failures leave the server working from memory.
void writeStateFile(const WifiState& state);
void restoreStateFile(WifiState& state);

std::string safeFolderName(const std::string& text, const std::string& fallback);

}  // namespace kuvela::wifi
