/*
 * Reads and writes HTTP/1.1 requests and answers over a ReadChunk callback. readRequest reads the
 * head up to the blank line, parseHead turns it into a Request, keeping only the headers the
 * server uses, and readBody reads the rest of the body up to its length. serialise writes every
 * answer with "Connection: close" and "Cache-Control: no-store". Text from the network passes
 * through utf8Lossy, so every string handed on is valid UTF-8. The helpers below also decode
 * queries, match entity tags and build JSON and text answers.
 */
#include "wifi/http.hpp"

#include <algorithm>
#include <vector>

#include "platform/text.hpp"
#include "wifi/limits.hpp"

namespace kuvela::wifi {

namespace {

constexpr std::string_view kTerminator = "\r\n\r\n";

using limits::kMaxBody;
using platform::isAsciiSpace;
using platform::lowerAscii;
using platform::trimAsciiSpace;

// Splits on runs of ASCII space, so "GET  /a HTTP/1.1" still gives three words.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isAsciiSpace(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !isAsciiSpace(line[i])) ++i;
    if (i > start) found.push_back(line.substr(start, i - start));
  }
  return found;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Keeps only four headers, matched by name without regard to case. The bearer token is taken only
// after "Bearer " or "bearer ". Repeated Accept-Encoding or If-None-Match fields are joined with
// ", " into one list.
void readHeader(std::string_view line, Request& request) {
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string name = lowerAscii(trimAsciiSpace(line.substr(0, colon)));
  std::string_view value = trimAsciiSpace(line.substr(colon + 1));
  if (name == "authorization") {
    if (value.size() > 6 && (value.substr(0, 7) == "Bearer " || value.substr(0, 7) == "bearer ")) {
      request.token = std::string(trimAsciiSpace(value.substr(7)));
    }
  } else if (name == "content-length") {
    request.contentLength = parseContentLength(value);
  } else if (name == "accept-encoding") {
    if (!request.acceptEncoding.empty()) request.acceptEncoding += ", ";
    request.acceptEncoding += value;
  } else if (name == "if-none-match") {
    // Repeated fields form one list.
    if (!request.ifNoneMatch.empty()) request.ifNoneMatch += ", ";
    request.ifNoneMatch += value;
  }
}

}  // namespace

// A negative length from utf8SequenceLength is the number of bytes to skip, and one U+FFFD
// replaces each such run.
std::string utf8Lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    int length = platform::utf8SequenceLength(bytes, i);
    if (length > 0) {
      text.append(bytes.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    } else {
      text.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-length);
    }
  }
  return text;
}

// "%" not followed by two hex digits is kept as it is; the decoded bytes then go through
// utf8Lossy.
std::string decodeComponent(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  return utf8Lossy(bytes);
}

// Example: in "a=1&b=x%20y", name "b" gives "x y". A pair "b" with no "=" gives an empty value,
// and so does a name that is absent.
std::string queryValue(const std::string& query, const std::string& name) {
  std::size_t start = 0;
  while (start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(start, end - start);
    auto equals = pair.find('=');
    if (pair.substr(0, equals) == name) {
      return equals == std::string::npos ? std::string() : decodeComponent(pair.substr(equals + 1));
    }
    start = end + 1;
  }
  return {};
}

// Example: "+12" gives 12; "12a", "-1" and "" give 0. Digits stop accumulating once the length
// reaches kMaxBody, so a long number cannot overflow and gives kMaxBody.
std::size_t parseContentLength(std::string_view value) {
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return 0;
  std::size_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    if (length < kMaxBody) length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  return length < kMaxBody ? length : kMaxBody;
}

// The request line needs at least a method and a target; the version is not checked. Header lines
// are read until the first empty line.
std::optional<Request> parseHead(std::string_view rawHead) {
  std::string head = utf8Lossy(rawHead);
  std::string_view rest = head;
  auto lineEnd = rest.find('\n');
  std::string_view requestLine = rest.substr(0, lineEnd);
  if (!requestLine.empty() && requestLine.back() == '\r') requestLine.remove_suffix(1);
  auto parts = words(requestLine);
  if (parts.size() < 2) return std::nullopt;

  Request request;
  request.method = std::string(parts[0]);
  std::string_view target = parts[1];
  auto question = target.find('?');
  request.path = decodeComponent(target.substr(0, question));
  if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));

  while (lineEnd != std::string_view::npos) {
    rest.remove_prefix(lineEnd + 1);
    lineEnd = rest.find('\n');
    std::string_view line = rest.substr(0, lineEnd);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    readHeader(line, request);
  }
  return request;
}

// Reads until the blank line that ends the head. A closed stream, or a head still unfinished
// beyond kMaxHead, drops the request.
std::optional<Request> readHead(const ReadChunk& read) {
  std::string buffer;
  std::size_t headEnd = std::string::npos;
  char chunk[limits::kReadChunk];
  while (true) {
    std::size_t got = read(chunk, sizeof(chunk), ReadPhase::Head);
    if (got == 0) return std::nullopt;
    // The search restarts three bytes back so a terminator split across chunks is found: a buffer
    // ending "\r\n\r" and a chunk starting "\n".
    std::size_t searchFrom = buffer.size() >= 3 ? buffer.size() - 3 : 0;
    buffer.append(chunk, got);
    headEnd = buffer.find(kTerminator, searchFrom);
    if (headEnd != std::string::npos) break;
    if (buffer.size() > limits::kMaxHead) return std::nullopt;
  }
  headEnd += kTerminator.size();
  auto request = parseHead(std::string_view(buffer).substr(0, headEnd));
  if (!request) return std::nullopt;
  request->body = buffer.substr(headEnd);
  // Bytes that came with the head beyond the content length are dropped.
  if (request->body.size() > request->contentLength) request->body.resize(request->contentLength);
  return request;
}

// Each read asks for no more than what is still missing, and a read of zero ends the body short.
void readBody(const ReadChunk& read, Request& request) {
  char chunk[limits::kReadChunk];
  request.body.reserve(request.contentLength);
  while (request.body.size() < request.contentLength) {
    std::size_t got = read(chunk, std::min(sizeof(chunk), request.contentLength - request.body.size()),
                           ReadPhase::Body);
    if (got == 0) break;
    request.body.append(chunk, got);
  }
}

std::optional<Request> readRequest(const ReadChunk& read) {
  auto request = readHead(read);
  if (request) readBody(read, *request);
  return request;
}

// Any status not listed is described as "Internal Server Error".
std::string reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Internal Server Error";
  }
}

std::string serialise(const Response& response) {
  std::string text = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonPhrase(response.status);
  // A 304 has no body, so it describes none.
  if (response.status != 304) {
    text += "\r\nContent-Type: " + response.contentType +
            "\r\nContent-Length: " + std::to_string(response.body.size());
  }
  if (!response.etag.empty()) text += "\r\nETag: " + response.etag;
  if (!response.contentEncoding.empty()) text += "\r\nContent-Encoding: " + response.contentEncoding;
  text += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  if (response.status != 304) text += response.body;
  return text;
}

// "*" matches any tag. Example: "W/\"a\", \"b\"" matches the tag "\"a\"".
bool matchesEntityTag(std::string_view ifNoneMatch, std::string_view etag) {
  while (!ifNoneMatch.empty()) {
    auto comma = ifNoneMatch.find(',');
    std::string_view candidate = trimAsciiSpace(ifNoneMatch.substr(0, comma));
    // A weak tag matches its strong form for this comparison.
    if (candidate.starts_with("W/")) candidate.remove_prefix(2);
    if (candidate == "*" || candidate == etag) return true;
    if (comma == std::string_view::npos) break;
    ifNoneMatch.remove_prefix(comma + 1);
  }
  return false;
}

// No entity tag and no content encoding; compressForDevice may add one later.
Response jsonAnswer(int status, const Json& body) {
  return {status, "application/json; charset=utf-8", compact(body), {}, {}};
}

Response refusal(int status, const std::string& message) {
  return jsonAnswer(status, Json{{"ok", false}, {"erreur", message}});
}

Response textAnswer(int status, std::string body) { return {status, "text/plain", std::move(body), {}, {}}; }

}  // namespace kuvela::wifi
