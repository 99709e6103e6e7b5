#pragma once

#include <string>

#include "assets/assets.hpp"

namespace kuvela::assets {

// Fills `body` (already asset.size bytes long) from the embedded data; false
// when the data is damaged. The build chooses how the data is packed.
bool unpackAsset(const EmbeddedAsset& asset, std::string& body);

}  // namespace kuvela::assets
