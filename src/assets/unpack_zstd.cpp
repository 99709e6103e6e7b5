/*
 * Decompresses an entry into the presized body and accepts it only when exactly the expected size
 * comes out.
 */
#include <zstd.h>

#include "assets/unpack.hpp"

namespace kuvela::assets {

bool unpackAsset(const EmbeddedAsset& asset, std::string& body) {
  std::size_t written = ZSTD_decompress(body.data(), body.size(), asset.compressed, asset.compressedSize);
  return !ZSTD_isError(written) && written == asset.size;
}

}  // namespace kuvela::assets
