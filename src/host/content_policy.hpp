#pragma once

#include <string>

namespace kuvela::host {

// The private origin the page is served from. Web view storage is keyed by
// it: changing it would orphan every user's records.
inline constexpr const char* kPageScheme = "kuvela";
inline constexpr const char* kPageOrigin = "kuvela://app";
inline constexpr const char* kEntryPage = "kuvela://app/index.html";

// The Content-Security-Policy header sent with every page response. The page's
// own meta element carries the same directives (plus loopback web sockets);
// both are built from the same publisher host names.
std::string contentSecurityPolicy();

}  // namespace kuvela::host
