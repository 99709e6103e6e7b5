#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transfer/transfer.hpp"

namespace kuvela::updates {

// The publisher's web host names, the "www." form first.
const std::vector<std::string>& publisherHosts();

// The two manifest endpoints on every publisher host name; the query follows.
bool isPermittedManifestUrl(std::string_view url);

// "https://" then a publisher host name then "/".
bool isPermittedDownloadUrl(std::string_view url);

// The route of a normal start is empty. With the automation flag (tests
// only), KUVELA_AUTOMATION_PUBLISHER ("127.0.0.1:PORT") sends every publisher
// host name to that loopback address and KUVELA_AUTOMATION_AUTHORITY names
// the certificate authority file that server's certificate chains to.
transfer::TransferRoute publisherRouteForStart(bool automation);

// Extra manifest signing keys the page trusts. A normal start has none. With
// the automation flag (tests only), KUVELA_AUTOMATION_UPDATE_KEYS lists them,
// separated by spaces; only well-formed keys (32 bytes in Base64url, 43
// characters) are kept.
std::vector<std::string> updateKeysForStart(bool automation);

// Every publisher host name on port 443 reached at `address` instead.
transfer::TransferRoute loopbackRoute(const std::string& address, const std::string& authorityFile);

}  // namespace kuvela::updates
