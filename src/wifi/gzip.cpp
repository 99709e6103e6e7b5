/*
 * Compresses JSON answers with gzip for devices that ask for it. compressForDevice checks the
 * status and size, asks acceptsGzip whether the "Accept-Encoding" value allows gzip, and calls
 * gzipBytes, which deflates the whole body in one zlib call. On any refusal or failure the answer
 * is left as it was.
 */
#include "wifi/gzip.hpp"

#include <zlib.h>

#include "platform/text.hpp"

namespace kuvela::wifi {

using platform::lowerAscii;
using platform::trimAsciiSpace;

namespace {

// Below this a compressed answer saves less than its own framing costs.
constexpr std::size_t kWorthCompressing = 1024;
// Fast compression: JSON shrinks most of what it will at the lowest levels,
// and the answer of a whole snapshot is megabytes.
constexpr int kLevel = 1;
// Window bits 15 plus 16: a gzip header and trailer instead of zlib's.
constexpr int kGzipWindow = 15 + 16;
constexpr int kMemoryLevel = 8;

// Looks only at the first "q=" parameter. A weight made only of '0' and '.' counts as zero: "q=0"
// and "q=0.000" refuse, "q=0.5" does not; a missing weight means accepted.
bool weightIsZero(std::string_view parameters) {
  while (!parameters.empty()) {
    auto semicolon = parameters.find(';');
    std::string_view parameter = trimAsciiSpace(parameters.substr(0, semicolon));
    if (parameter.starts_with("q=") || parameter.starts_with("Q=")) {
      std::string_view weight = parameter.substr(2);
      return weight.find_first_not_of("0.") == std::string_view::npos;
    }
    if (semicolon == std::string_view::npos) break;
    parameters.remove_prefix(semicolon + 1);
  }
  return false;
}

}  // namespace

// Any "gzip" or "*" entry with a non-zero weight is enough: "br, gzip;q=0.8" gives true, and
// "gzip;q=0" gives false.
bool acceptsGzip(std::string_view acceptEncoding) {
  while (!acceptEncoding.empty()) {
    auto comma = acceptEncoding.find(',');
    std::string_view item = acceptEncoding.substr(0, comma);
    auto semicolon = item.find(';');
    std::string coding = lowerAscii(trimAsciiSpace(item.substr(0, semicolon)));
    if ((coding == "gzip" || coding == "*") &&
        !weightIsZero(semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1))) {
      return true;
    }
    if (comma == std::string_view::npos) break;
    acceptEncoding.remove_prefix(comma + 1);
  }
  return false;
}

std::optional<std::string> gzipBytes(std::string_view bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, kLevel, Z_DEFLATED, kGzipWindow, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  // deflateBound sizes the output for the worst case, so a single deflate with Z_FINISH must reach
  // Z_STREAM_END; anything else is treated as failure.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  // Read before deflateEnd releases the stream.
  std::size_t written = stream.total_out;
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  out.resize(written);
  return out;
}

void compressForDevice(Response& response, std::string_view acceptEncoding) {
  // Only 200 answers of at least kWorthCompressing bytes are compressed.
  if (response.status != 200 || response.body.size() < kWorthCompressing || !acceptsGzip(acceptEncoding)) return;
  auto compressed = gzipBytes(response.body);
  if (!compressed) return;
  response.body = std::move(*compressed);
  response.contentEncoding = "gzip";
}

}  // namespace kuvela::wifi
