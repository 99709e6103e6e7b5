#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "wifi/http.hpp"
#include "wifi/runtime.hpp"

namespace kuvela::wifi {

// The answer to one request. API handlers build it under the state lock and
// return it, so the caller writes it to the socket with the lock released.
Response dispatch(const Request& request, WifiRuntime& runtime);

// A file of the page: the asset set first, then the "../dist" folder.
std::optional<StaticFile> findStaticFile(const std::string& path, const AssetLookup& assets);

// The file of relativePath inside folder, never one outside it.
std::optional<StaticFile> readFolderFile(const std::filesystem::path& folder,
                                         const std::string& relativePath);

}  // namespace kuvela::wifi
