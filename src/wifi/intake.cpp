/*
 * Decides whether and how much of a request's body to read before dispatching it. Routes without a
 * body limit are dispatched at once. For the rest, the session is checked for a change, the
 * declared length is checked against the route's limit, and a large body must first get a share of
 * runtime.bodyBytes. The parse must then get a share of runtime.parseBytes before dispatch.
 */
#include "wifi/intake.hpp"

#include <mutex>
#include <optional>
#include <variant>

#include "wifi/limits.hpp"
#include "wifi/messages.hpp"
#include "wifi/routes.hpp"
#include "wifi/session_rules.hpp"

namespace kuvela::wifi {

namespace {

const std::string kChangePath = "/api/wifi/mutate";

// The most a route reads of a body; nothing for routes that ignore it.
std::optional<std::size_t> bodyLimit(const Request& request) {
  if (request.method != "POST") return std::nullopt;
  if (request.path == "/api/wifi/rejoindre") return limits::kMaxJoinBody;
  if (request.path == "/api/wifi/login") return limits::kMaxSignInBody;
  if (request.path == kChangePath) return limits::kMaxChangeBody;
  return std::nullopt;
}

// A change is read only for a device that holds a session.
std::optional<Response> sessionRefusal(const Request& request, WifiRuntime& runtime) {
  // Checked under the lock before any body byte is read, so a device without a session only gets
  // the refusal.
  if (request.path != kChangePath) return std::nullopt;
  std::lock_guard lock(runtime.mutex);
  auto check = checkSession(runtime.state, request.token);
  if (auto* refused = std::get_if<Response>(&check)) return std::move(*refused);
  return std::nullopt;
}

Response tooLarge() { return refusal(413, messages::text(messages::kBodyTooLarge)); }
Response busy() { return textAnswer(503, messages::kBusy); }

}  // namespace

Response answerRequest(Request& request, const ReadChunk& read, WifiRuntime& runtime) {
  auto limit = bodyLimit(request);
  if (!limit) return dispatch(request, runtime);
  if (auto refused = sessionRefusal(request, runtime)) return std::move(*refused);
  if (request.contentLength > *limit) return tooLarge();

  std::optional<ByteBudget::Share> held;
  // Bodies up to kSmallBody are read without a share; a larger one waits up to kBudgetWait and is
  // answered 503 if no share comes.
  if (request.contentLength > limits::kSmallBody) {
    held = runtime.bodyBytes.take(request.contentLength, limits::kBudgetWait);
    if (!held) return busy();
  }
  readBody(read, request);
  std::size_t estimate = parsedSizeEstimate(request.body);
  // An estimate that could never fit is refused as too large; one that fits but is not free within
  // the wait is answered 503.
  if (!runtime.parseBytes.fits(estimate)) return tooLarge();
  auto parsing = runtime.parseBytes.take(estimate, limits::kBudgetWait);
  if (!parsing) return busy();
  return dispatch(request, runtime);
}

}  // namespace kuvela::wifi
