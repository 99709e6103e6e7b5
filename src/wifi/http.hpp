#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "wifi/json_fields.hpp"

namespace kuvela::wifi {

// Reading limits of one request.
inline constexpr std::size_t kReadChunk = 4096;
inline constexpr std::size_t kMaxHead = 65535;
inline constexpr std::size_t kMaxBody = 4194304;

struct Request {
  std::string method;
  std::string path;   // decoded
  std::string query;  // raw, after the first "?"
  std::string token;  // from "Authorization: Bearer ...", empty when none
  std::size_t contentLength = 0;
  std::string body;
  std::string clientAddress;
};

struct Response {
  int status = 200;
  std::string contentType;
  std::string body;
};

// Reads at most size bytes into buffer; zero means nothing more will come.
using ReadChunk = std::function<std::size_t(char* buffer, std::size_t size)>;

// One whole request, or nothing when it must be dropped without an answer.
std::optional<Request> readRequest(const ReadChunk& read);

// The request described by a complete head (terminator included), body not yet read.
std::optional<Request> parseHead(std::string_view head);

// "+" as a space, "%XY" as that byte, then UTF-8 with invalid sequences replaced.
std::string decodeComponent(std::string_view text);
std::string utf8Lossy(std::string_view bytes);
std::size_t parseContentLength(std::string_view value);

std::string reasonPhrase(int status);
std::string serialise(const Response& response);

Response jsonAnswer(int status, const Json& body);
Response refusal(int status, const std::string& message);
Response textAnswer(int status, std::string body);

}  // namespace kuvela::wifi
