#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "wifi/json_fields.hpp"

namespace kuvela::wifi {

struct Request {
  std::string method;
  std::string path;         // decoded
  std::string query;        // raw, after the first "?"
  std::string token;        // from "Authorization: Bearer ...", empty when none
  std::string ifNoneMatch;  // entity tags of "If-None-Match", empty when none
  std::string acceptEncoding;  // "Accept-Encoding", empty when none
  std::size_t contentLength = 0;
  std::string body;
  std::string clientAddress;
};

struct Response {
  int status = 200;
  std::string contentType;
  std::string body;
  std::string etag;  // quoted; sent as "ETag" when not empty
  std::string contentEncoding;  // sent as "Content-Encoding" when not empty
};

// What a read is for: the head has a shorter deadline than the whole request.
enum class ReadPhase { Head, Body };

// Reads at most size bytes into buffer; zero means nothing more will come.
using ReadChunk = std::function<std::size_t(char* buffer, std::size_t size, ReadPhase phase)>;

// One whole request, or nothing when it must be dropped without an answer.
std::optional<Request> readRequest(const ReadChunk& read);

// The head of a request and the part of its body that came with it, or
// nothing when it must be dropped without an answer; then the rest of the
// body, up to the content length or the end of the stream.
std::optional<Request> readHead(const ReadChunk& read);
void readBody(const ReadChunk& read, Request& request);

// The request described by a complete head (terminator included), body not yet read.
std::optional<Request> parseHead(std::string_view head);

// "+" as a space, "%XY" as that byte, then UTF-8 with invalid sequences replaced.
std::string decodeComponent(std::string_view text);
std::string utf8Lossy(std::string_view bytes);
std::size_t parseContentLength(std::string_view value);
// The decoded value of the first `name=` pair of a raw query; empty when absent.
std::string queryValue(const std::string& query, const std::string& name);

std::string reasonPhrase(int status);
std::string serialise(const Response& response);

// Whether an "If-None-Match" value (one tag, a list, or "*") names the tag.
bool matchesEntityTag(std::string_view ifNoneMatch, std::string_view etag);

Response jsonAnswer(int status, const Json& body);
Response refusal(int status, const std::string& message);
Response textAnswer(int status, std::string body);

}  // namespace kuvela::wifi
