#include "wifi/routes.hpp"

#include <mutex>

#include "assets/assets.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "wifi/gzip.hpp"
#include "wifi/join.hpp"
#include "wifi/mutations.hpp"
#include "wifi/sign_in.hpp"
#include "wifi/snapshot.hpp"
#include "wifi/state_file.hpp"

namespace kuvela::wifi {

namespace {

const std::string kMarker = "<meta name=\"kuvela-wifi-host\" content=\"1\" />";

// A segment that could name another folder on some system: "..", a Windows
// separator or drive letter (\ or :), or a NUL the system would cut at.
bool leavesFolder(const std::string& segment) {
  return segment == ".." || segment.find_first_of(std::string("\\:\0", 3)) != std::string::npos;
}

Response infoRoute(const WifiState& state) {
  std::string name = "Mon Entreprise";
  if (state.structure.is_object()) name = textField(state.structure, "nomOrganisme", name);
  return jsonAnswer(200, Json{{"mode_principal", true},
                              {"app_nom", state.app_nom},
                              {"app_version", state.app_version},
                              {"structure_nom", name},
                              {"revision", state.revision}});
}

std::string withMarker(const std::string& page) {
  static const std::string kHeadEnd = "</head>";
  if (page.find(kHeadEnd) == std::string::npos) return kMarker + page;
  std::string marked;
  std::size_t from = 0;
  for (auto at = page.find(kHeadEnd); at != std::string::npos; at = page.find(kHeadEnd, from)) {
    marked.append(page, from, at - from).append(kMarker).append(kHeadEnd);
    from = at + kHeadEnd.size();
  }
  marked.append(page, from);
  return marked;
}

Response pageAnswer(const AssetLookup& assets) {
  auto page = findStaticFile("index.html", assets);
  if (!page) return textAnswer(404, "index.html introuvable");
  return {200, "text/html; charset=utf-8", withMarker(utf8Lossy(page->bytes)), {}, {}};
}

Response staticAnswer(const std::string& path, const AssetLookup& assets) {
  if (path == "/" || path == "/rejoindre-equipe" || path.rfind("/rejoindre-equipe/", 0) == 0) {
    return pageAnswer(assets);
  }
  std::string lastSegment = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (lastSegment.find('.') == std::string::npos) return pageAnswer(assets);
  auto file = findStaticFile(path, assets);
  if (!file) return textAnswer(404, "Not Found");
  return {200, std::move(file->contentType), std::move(file->bytes), {}, {}};
}

// The answer is built under the state lock; the state file is written after
// the lock is released, and before the answer leaves.
template <typename Handler>
Response underLock(WifiRuntime& runtime, Handler handler) {
  Response response;
  {
    std::lock_guard lock(runtime.mutex);
    response = handler(runtime.state);
  }
  flushStateFile(runtime.state);
  return response;
}

}  // namespace

std::optional<StaticFile> readFolderFile(const std::filesystem::path& folder,
                                         const std::string& relativePath) {
  // Refuse every path that could leave the folder, on this system or another;
  // empty segments are skipped, so no absolute path can hide behind them.
  std::filesystem::path inside;
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    auto end = relativePath.find('/', start);
    if (end == std::string::npos) end = relativePath.size();
    std::string segment = relativePath.substr(start, end - start);
    if (leavesFolder(segment)) return std::nullopt;
    if (!segment.empty() && segment != ".") inside /= segment;
    start = end + 1;
  }
  if (inside.empty()) return std::nullopt;
  auto bytes = platform::readWholeFile(folder / inside);
  if (!bytes) return std::nullopt;
  // The same types as the page's files served from the executable.
  return StaticFile{std::move(*bytes),
                    std::string(assets::contentTypeFor(platform::lowerAscii(relativePath)))};
}

std::optional<StaticFile> findStaticFile(const std::string& path, const AssetLookup& assets) {
  std::string relative = path.substr(std::min(path.find_first_not_of('/'), path.size()));
  if (relative == "..") return std::nullopt;
  if (assets) {
    if (auto asset = assets(relative)) return asset;
  }
  return readFolderFile(std::filesystem::path("..") / "dist", relative);
}

Response dispatch(const Request& request, WifiRuntime& runtime) {
  const std::string& method = request.method;
  // Bodies are parsed before the lock is taken: a large one must not stall other devices.
  auto body = [&] { return parseBodyObject(request.body); };
  const std::string& path = request.path;
  if (method == "OPTIONS") return textAnswer(204, "");
  if (method == "GET" && path == "/api/wifi/info") {
    return underLock(runtime, [](WifiState& state) { return infoRoute(state); });
  }
  if (method == "POST" && path == "/api/wifi/rejoindre") {
    return underLock(runtime, [&, json = body()](WifiState& state) {
      return joinRoute(state, json, request.clientAddress);
    });
  }
  if (method == "GET" && path == "/api/wifi/salt") {
    return underLock(runtime, [&](WifiState& state) { return saltRoute(state, request.query); });
  }
  if (method == "POST" && path == "/api/wifi/login") {
    return underLock(runtime, [&, json = body()](WifiState& state) {
      return loginRoute(state, json, request.clientAddress);
    });
  }
  if (method == "POST" && path == "/api/wifi/logout") {
    return underLock(runtime, [&](WifiState& state) { return logoutRoute(state, request.token); });
  }
  if (method == "GET" && path == "/api/wifi/snapshot") {
    Response answer = underLock(runtime, [&](WifiState& state) {
      return snapshotRoute(state, request.token, request.ifNoneMatch, queryValue(request.query, "depuis"));
    });
    // Compressed off the lock: a whole snapshot is megabytes.
    compressForDevice(answer, request.acceptEncoding);
    return answer;
  }
  if (method == "POST" && path == "/api/wifi/mutate") {
    return underLock(
        runtime, [&, json = body()](WifiState& state) { return mutateRoute(state, request.token, json); });
  }
  if (method == "GET" || method == "HEAD") return staticAnswer(path, runtime.assets);
  return textAnswer(405, "Method Not Allowed");
}

}  // namespace kuvela::wifi
