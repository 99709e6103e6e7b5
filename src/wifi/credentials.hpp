#pragma once

#include <string>

namespace kuvela::wifi {

// A session token is handed out once, at sign-in; the server keeps and shows
// only its SHA-256, so neither the state file nor a status leaks a usable token.
std::string newSessionToken();
std::string sha256Hex(const std::string& text);

// Equal-length texts take the same time to compare wherever they differ.
bool sameSecret(const std::string& a, const std::string& b);

}  // namespace kuvela::wifi
