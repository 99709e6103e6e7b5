/*
 * Decides whether collaborator sessions still hold and ends those that do not. Each session in
 * state.sessions is a JSON object with the SHA-256 hex of its token, an account id, an expiry and
 * a last-activity time. checkSession finds a session by hashing the presented token, marks failing
 * ones revoked and refreshes activity on success. activeSessions and makeRoomForSession filter
 * with the same isActive test. Functions taking WifiState expect the caller to hold runtime.mutex,
 * while revokeSession takes the lock itself.
 */
#include "wifi/session_rules.hpp"

#include <algorithm>

#include "wifi/credentials.hpp"
#include "wifi/limits.hpp"
#include "wifi/messages.hpp"
#include "wifi/state_file.hpp"

namespace kuvela::wifi {

namespace {

// With no readable last-activity time the idle time is `now` itself. A time stamped after `now`
// counts as zero idle instead of a negative value.
std::int64_t idleTime(const Json& session, std::int64_t now) {
  auto last = integerField(session, "derniere_activite_ms");
  if (!last) return now;
  return *last > now ? 0 : now - *last;
}

// A missing expiry makes the session inactive, as does a revoked flag or idleness beyond the
// limit.
bool isActive(const Json& session, std::int64_t now) {
  auto expiry = integerField(session, "expire_le_ms");
  return !isTrue(session, "revoquee") && expiry && *expiry > now &&
         idleTime(session, now) <= limits::kSessionIdleMs;
}

// The stored id is compared as JSON with a string, so a numeric id never matches.
const Json* accountWithId(const WifiState& state, const std::string& accountId) {
  for (const auto& candidate : state.comptes) {
    if (candidate.is_object() && candidate.contains("id") && candidate["id"] == accountId) return &candidate;
  }
  return nullptr;
}

}  // namespace

// Works on a copy, so the stored account keeps its salt and hashes. A non-object is returned
// unchanged.
Json accountForCollaborators(const Json& account) {
  Json copy = account;
  if (copy.is_object()) {
    copy.erase("sel_hex");
    copy.erase("pin_hash_hex");
    copy.erase("mot_de_passe_hash_hex");
  }
  return copy;
}

Json activeSessions(const WifiState& state) {
  Json active = Json::array();
  std::int64_t now = state.now();
  for (const auto& session : state.sessions) {
    if (isActive(session, now)) active.push_back(session);
  }
  return active;
}

// Checks run in order: missing token, unknown hash, already revoked, expired, idle, account gone,
// account inactive. The expiry, idle and inactive-account cases also set revoquee, so the next
// call with that token stops at the revoked check.
SessionCheck checkSession(WifiState& state, const std::string& token) {
  if (token.empty()) return refusal(401, messages::text(messages::kTokenMissing));
  // Only hashes are stored, so the presented token is hashed and compared against each stored
  // value; the first match wins.
  std::string tokenHash = sha256Hex(token);
  std::size_t index = 0;
  while (index < state.sessions.size() && !sameSecret(textField(state.sessions[index], "token"), tokenHash)) {
    ++index;
  }
  if (index == state.sessions.size()) return refusal(401, messages::text(messages::kSessionUnknown));

  Json& session = state.sessions[index];
  if (isTrue(session, "revoquee")) return refusal(401, messages::text(messages::kSessionRevoked));
  std::int64_t now = state.now();
  auto expiry = integerField(session, "expire_le_ms");
  if (!expiry || *expiry < now) {
    session["revoquee"] = true;
    return refusal(401, messages::text(messages::kSessionTooOld));
  }
  if (idleTime(session, now) > limits::kSessionIdleMs) {
    session["revoquee"] = true;
    return refusal(401, messages::text(messages::kSessionIdle));
  }
  const Json* account = accountWithId(state, textField(session, "compte_id"));
  if (account == nullptr) return refusal(401, messages::text(messages::kSessionAccountMissing));
  if (!isTrue(*account, "actif")) {
    session["revoquee"] = true;
    return refusal(401, messages::text(messages::kAccountRevoked));
  }
  // A successful check restarts the idle timer, which changes the state.
  session["derniere_activite_ms"] = now;
  // The index stays valid only while the lock is held and the list is unchanged. The account is a
  // copy.
  return AcceptedSession{index, *account};
}

void makeRoomForSession(WifiState& state, const std::string& accountId) {
  std::int64_t now = state.now();
  auto& sessions = state.sessions.get_ref<Json::array_t&>();
  // Every inactive session leaves the list, whichever account it belongs to.
  std::erase_if(sessions, [&](const Json& session) { return !isActive(session, now); });
  auto ofAccount = [&](const Json& session) { return textField(session, "compte_id") == accountId; };
  // Sessions are appended as they open: the first of the account is its oldest.
  while (static_cast<std::size_t>(std::count_if(sessions.begin(), sessions.end(), ofAccount)) >=
         limits::kMaxSessionsPerAccount) {
    // With a limit of N and N sessions of the account, one pass erases the oldest, leaving N−1 and
    // room for the new one.
    sessions.erase(std::find_if(sessions.begin(), sessions.end(), ofAccount));
  }
}

void revokeMatching(WifiState& state, const std::string& tokenHash) {
  // Without this early return, sessions whose token field reads as empty would match an empty
  // hash.
  if (tokenHash.empty()) return;
  for (auto& session : state.sessions) {
    if (session.is_object() && sameSecret(textField(session, "token"), tokenHash)) session["revoquee"] = true;
  }
}

// Writes the state file under the lock and flushes it after release, the same order as the request
// handlers.
void revokeSession(WifiRuntime& runtime, const std::string& tokenHash) {
  {
    std::lock_guard lock(runtime.mutex);
    revokeMatching(runtime.state, tokenHash);
    writeStateFile(runtime.state);
  }
  flushStateFile(runtime.state);
}

}  // namespace kuvela::wifi
