/*
 * Derives the allowed update addresses from the compiled-in publisher host list and builds the
 * test-only routes and key lists. Each allowlist of URL prefixes is built once, on first use, and
 * kept. URLs are accepted by plain prefix match, and in automation mode environment variables
 * redirect hosts and add keys.
 */
#include "updates/publisher.hpp"

#include <algorithm>
#include <array>
#include <sstream>

#include "platform/paths.hpp"

namespace kuvela::updates {
namespace {

constexpr std::array<std::string_view, 2> kManifestPaths{"/wp-json/kuvela/v2/update/manifest",
                                                         "/index.php?rest_route=/kuvela/v2/update/manifest"};

bool hasAnyPrefix(std::string_view url, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [url](const std::string& prefix) { return url.starts_with(prefix); });
}

std::vector<std::string> manifestPrefixes() {
  std::vector<std::string> prefixes;
  for (const auto& host : publisherHosts()) {
    // Each host gets both manifest paths, so two hosts give four prefixes.
    for (auto path : kManifestPaths) prefixes.push_back("https://" + host + std::string(path));
  }
  return prefixes;
}

std::vector<std::string> downloadPrefixes() {
  std::vector<std::string> prefixes;
  // The trailing slash makes the host end exactly there, so a longer host name that merely starts
  // with a permitted one does not match.
  for (const auto& host : publisherHosts()) prefixes.push_back("https://" + host + "/");
  return prefixes;
}

bool isPublicKeyText(const std::string& key) {
  constexpr std::size_t kPublicKeyChars = 43;
  return key.size() == kPublicKeyChars && std::all_of(key.begin(), key.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
         });
}

}  // namespace

const std::vector<std::string>& publisherHosts() {
  static const std::vector<std::string> hosts = [] {
    std::vector<std::string> names;
    std::istringstream list(KUVELA_PUBLISHER_HOSTS);
    // Any whitespace separates names. An empty list gives no hosts, and then no URL is permitted.
    for (std::string host; list >> host;) names.push_back(host);
    return names;
  }();
  return hosts;
}

bool isPermittedManifestUrl(std::string_view url) {
  static const auto prefixes = manifestPrefixes();
  return hasAnyPrefix(url, prefixes);
}

bool isPermittedDownloadUrl(std::string_view url) {
  static const auto prefixes = downloadPrefixes();
  return hasAnyPrefix(url, prefixes);
}

transfer::TransferRoute loopbackRoute(const std::string& address, const std::string& authorityFile) {
  transfer::TransferRoute route;
  for (const auto& host : publisherHosts()) route.connectTo.push_back(host + ":443:" + address);
  route.authorityFile = authorityFile;
  return route;
}

transfer::TransferRoute publisherRouteForStart(bool automation) {
  if (!automation) return {};
  auto address = platform::environmentValue("KUVELA_AUTOMATION_PUBLISHER");
  // Without the address variable the route stays empty even in automation mode. A missing
  // authority variable gives an empty file, which adds no --cacert.
  if (!address) return {};
  return loopbackRoute(*address, platform::environmentValue("KUVELA_AUTOMATION_AUTHORITY").value_or(""));
}

std::vector<std::string> updateKeysForStart(bool automation) {
  std::vector<std::string> keys;
  if (!automation) return keys;
  std::istringstream list(platform::environmentValue("KUVELA_AUTOMATION_UPDATE_KEYS").value_or(""));
  for (std::string key; list >> key;) {
    // Malformed keys are dropped silently; the rest keep their order.
    if (isPublicKeyText(key)) keys.push_back(key);
  }
  return keys;
}

}  // namespace kuvela::updates
