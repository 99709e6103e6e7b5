/*
 * Unpacks entries written with --stored by copying the bytes as they are, refusing any size
 * mismatch.
 */
#include <algorithm>

#include "assets/unpack.hpp"

namespace kuvela::assets {

bool unpackAsset(const EmbeddedAsset& asset, std::string& body) {
  if (asset.compressedSize != asset.size || body.size() != asset.size) return false;
  std::copy_n(asset.compressed, asset.size, body.begin());
  return true;
}

}  // namespace kuvela::assets
