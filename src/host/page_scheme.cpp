/*
 * Serves the private page scheme. A request whose host matches the page origin either uploads a
 * save piece, when its decoded path starts with the piece prefix, or is answered with an embedded
 * asset. Every answer carries the content security policy held in the AppContext.
 * registerPageScheme gives WebKit a plain pointer to that AppContext, so the context must outlive
 * the web context.
 */
#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "files/chunked_save.hpp"
#include "host/content_policy.hpp"
#include "host/desktop_parts.hpp"

namespace kuvela::host {
namespace {

// Percent-decodes the path. When g_uri_unescape_string returns null, for example when %00 would
// decode to a NUL byte, the raw path is used instead.
std::string decodedPath(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (path == nullptr) return {};
  char* decoded = g_uri_unescape_string(path, nullptr);
  if (decoded == nullptr) return path;
  std::string text(decoded);
  g_free(decoded);
  return text;
}

bool isPageHost(WebKitURISchemeRequest* request) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) return false;
  const char* host = g_uri_get_host(uri);
  bool page = host != nullptr && std::string(kPageOrigin) == std::string(kPageScheme) + "://" + host;
  g_uri_unref(uri);
  return page;
}

// The headers given here replace all of WebKit's, so the content type goes
// in them too, next to the policy.
void answer(WebKitURISchemeRequest* request, int status, const char* reason, const std::string& contentType,
            const std::string& body, const std::string& policy) {
  // The body is copied into GBytes; once the response is finished, the local references to
  // response, stream and bytes are dropped.
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
  // These headers replace WebKit's own, hence the repeated Content-Type next to the policy and
  // nosniff.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", contentType.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The whole request body; empty when there is none. A piece is at most a
// few tens of megabytes, already in this process's memory.
std::optional<std::string> requestBody(WebKitURISchemeRequest* request) {
  // Reads in 64 KiB chunks. Reading stops as soon as the body exceeds kMaxUploadedPieceBytes, so a
  // longer body is passed on cut short but still larger than that limit.
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::string body;
  if (stream == nullptr) return body;
  char buffer[1 << 16];
  bool failed = false;
  for (;;) {
    gssize read = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    // A negative read marks a failure and ends the loop; zero is the normal end of the stream.
    if (read < 0) failed = true;
    if (read <= 0) break;
    body.append(buffer, static_cast<std::size_t>(read));
    if (body.size() > files::kMaxUploadedPieceBytes) break;
  }
  g_object_unref(stream);
  if (failed) return std::nullopt;
  return body;
}

void receivePiece(WebKitURISchemeRequest* request, const std::string& path, const std::string& policy) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  auto body = requestBody(request);
  // A body that could not be read is answered with 400 without reaching the save code. A missing
  // method is passed on as an empty string.
  auto received = body ? files::receivePieceUpload(files::sharedChunkedSaves(), method != nullptr ? method : "", path, *body)
                       : files::PieceUploadAnswer{400, "Morceau illisible"};
  answer(request, received.status, received.status == 200 ? "OK" : "Refused", "text/plain; charset=utf-8",
         received.text, policy);
}

void onPageRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto& context = *static_cast<const AppContext*>(data);
  const auto& policy = context.contentSecurityPolicy;
  // Any other host gets 404, so the scheme serves only the page origin.
  if (!isPageHost(request)) {
    answer(request, 404, "Not Found", "text/plain; charset=utf-8", "Introuvable", policy);
    return;
  }
  // The upload prefix is matched on the decoded path, the same form the asset lookup uses.
  if (auto path = decodedPath(request); path.starts_with(files::kPieceUploadPrefix)) {
    receivePiece(request, path, policy);
    return;
  }
  // An asset that cannot be loaded is answered with 500 rather than an empty page.
  auto asset = assets::loadAsset(context.assets, decodedPath(request));
  if (!asset) {
    answer(request, 500, "Internal Server Error", "text/plain; charset=utf-8", "Page embarquée illisible",
           policy);
    return;
  }
  answer(request, 200, "OK", asset->contentType, asset->body, policy);
}

}  // namespace

// The const cast only fits WebKit's gpointer parameter; the handler reads the context and never
// changes it. No destroy function is given, because the web context does not own it.
void registerPageScheme(WebKitWebContext* webContext, const AppContext& context) {
  webkit_web_context_register_uri_scheme(webContext, kPageScheme, onPageRequest,
                                         const_cast<AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(webContext);
  // Marked secure and CORS-enabled, so the page on this scheme is treated like a secure origin and
  // may make fetch requests to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace kuvela::host
