/*
 * Handles collaborator sign-in: salt lookup, login against PIN and optional password hashes,
 * first-access replacement of credentials, invitation consumption, session creation and logout. A
 * token goes to the device once; state.sessions keeps only its SHA-256 hex, and later checks hash
 * the presented token and compare it with sameSecret. Failed logins are counted in state.attempts
 * under an identifier key and a client-address key, and a sign-in is refused while either key is
 * blocked. The routes work on WifiState and write the state file themselves; requests reach them
 * through the locked dispatch.
 */
#include "wifi/sessions.hpp"

#include <openssl/evp.h>

#include "platform/random.hpp"
#include "wifi/state_file.hpp"
#include "wifi/text.hpp"

namespace kuvela::wifi {

namespace {

// Used when the body carries no string device_label.
const std::string kDefaultDeviceLabel = "Appareil collaborateur";
// Counted in UTF-8 characters, not bytes.
constexpr std::size_t kMaxDeviceLabel = 80;

// First `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count) {
  // Each step moves past one lead byte, then past any continuation bytes (10xxxxxx). Example:
  // "été" with count 2 stops at i = 3 and gives "ét".
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size() && seen < count; ++seen) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

// The first account whose identifier, lower-cased, equals `identifier`.
Json* findAccountByIdentifier(WifiState& state, const std::string& identifier) {
  // Only the stored identifier is lowered here; callers pass an identifier already lowered.
  // Lowering covers ASCII letters only.
  for (auto& account : state.comptes) {
    if (account.is_object() && account.contains("identifiant") && account["identifiant"].is_string() &&
        lowerAscii(account["identifiant"].get<std::string>()) == identifier) {
      return &account;
    }
  }
  return nullptr;
}

// Pairs are split on '&' and the first pair whose raw name matches wins; only the value is
// decoded. For "identifiant=Ana&x=1" and name "identifiant" it returns "Ana". A pair with no '='
// gives an empty value.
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

// Same rule as in session_rules: a missing last-activity time counts as idle for `now`.
std::int64_t idleTime(const Json& session, std::int64_t now) {
  auto last = integerField(session, "derniere_activite_ms");
  if (!last) return now;
  return *last > now ? 0 : now - *last;
}

// Not revoked, expiry after now, and idle no longer than the limit.
bool isActive(const Json& session, std::int64_t now) {
  auto expiry = integerField(session, "expire_le_ms");
  return !isTrue(session, "revoquee") && expiry && *expiry > now && idleTime(session, now) <= kSessionIdleMs;
}

// An empty hash returns at once so it cannot match empty stored tokens.
void revokeMatching(WifiState& state, const std::string& tokenHash) {
  if (tokenHash.empty()) return;
  for (auto& session : state.sessions) {
    if (session.is_object() && sameSecret(textField(session, "token"), tokenHash)) session["revoquee"] = true;
  }
}

}  // namespace

std::string newSessionToken() { return platform::randomHex(32); }

// SHA-256 gives 32 bytes, so the result is 64 lowercase hex characters.
std::string sha256Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kDigits[digest[i] >> 4]);
    hex.push_back(kDigits[digest[i] & 0x0f]);
  }
  return hex;
}

// Inputs of different lengths return at once. Otherwise every byte pair is XORed into one
// accumulator, so the time spent does not depend on where the first difference lies.
bool sameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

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

// Same order of checks as in session_rules, with the French messages written inline.
SessionCheck checkSession(WifiState& state, const std::string& token) {
  if (token.empty()) return refusal(401, "Jeton de session manquant.");
  std::string tokenHash = sha256Hex(token);
  std::size_t index = 0;
  while (index < state.sessions.size() && !sameSecret(textField(state.sessions[index], "token"), tokenHash)) {
    ++index;
  }
  if (index == state.sessions.size()) return refusal(401, "Session inconnue ou expirée.");

  Json& session = state.sessions[index];
  if (isTrue(session, "revoquee")) return refusal(401, "Session révoquée par le Propriétaire.");
  std::int64_t now = state.now();
  auto expiry = integerField(session, "expire_le_ms");
  if (!expiry || *expiry < now) {
    session["revoquee"] = true;
    return refusal(401, "Session expirée (durée maximale de 24 heures atteinte).");
  }
  if (idleTime(session, now) > kSessionIdleMs) {
    session["revoquee"] = true;
    return refusal(401, "Session expirée après 5 minutes d'inactivité.");
  }
  std::string accountId = textField(session, "compte_id");
  const Json* account = nullptr;
  for (const auto& candidate : state.comptes) {
    if (candidate.is_object() && candidate.contains("id") && candidate["id"] == accountId) {
      account = &candidate;
      break;
    }
  }
  if (account == nullptr) return refusal(401, "Compte collaborateur introuvable.");
  if (!isTrue(*account, "actif")) {
    session["revoquee"] = true;
    return refusal(401, "Ce compte a été révoqué par le Propriétaire.");
  }
  session["derniere_activite_ms"] = now;
  return AcceptedSession{index, *account};
}

// Gives the device the account's salt, whether a password is set and whether this is the first
// access, so it can hash the PIN and password before logging in. An unknown identifier gets 404
// and an inactive account gets 403. Neither outcome is counted in state.attempts.
Response saltRoute(WifiState& state, const std::string& query) {
  std::string identifier = lowerAscii(trimmed(queryValue(query, "identifiant")));
  const Json* account = findAccountByIdentifier(state, identifier);
  if (account == nullptr) return refusal(404, "Identifiant collaborateur introuvable sur l'appareil maître.");
  if (!isTrue(*account, "actif")) return refusal(403, "Ce compte a été révoqué par le Propriétaire.");
  return jsonAnswer(200, Json{{"ok", true},
                              {"sel_hex", textField(*account, "sel_hex")},
                              {"a_mot_de_passe", hasText(*account, "mot_de_passe_hash_hex")},
                              {"premier_acces", isTrue(*account, "premier_acces")}});
}

Response loginRoute(WifiState& state, const Json& body, const std::string& clientAddress) {
  std::string identifier = lowerAscii(trimmed(textField(body, "identifiant")));
  std::string inviteCode = trimmed(textField(body, "code_invite"));
  std::string deviceLabel = body.contains("device_label") && body["device_label"].is_string()
                                ? firstCharacters(body["device_label"].get<std::string>(), kMaxDeviceLabel)
                                : kDefaultDeviceLabel;

  std::int64_t now = state.now();
  std::string identifierKey = "identifiant:" + identifier;
  std::string addressKey = "adresse:" + clientAddress;
  // Runs before any credential check, so a blocked key is refused even with correct credentials.
  if (state.attempts.blocked(identifierKey, kMaxFailuresPerIdentifier, now) ||
      state.attempts.blocked(addressKey, kMaxFailuresPerAddress, now)) {
    return refusal(403, kTooManyAttempts);
  }
  // The address key counts every failure; the identifier key counts only failures on an existing
  // account.
  auto failure = [&](int status, const std::string& message, bool accountExists) {
    state.attempts.recordFailure(addressKey, now);
    if (accountExists) state.attempts.recordFailure(identifierKey, now);
    return refusal(status, message);
  };

  Json* account = findAccountByIdentifier(state, identifier);
  if (account == nullptr) return failure(401, "Identifiant introuvable sur l'appareil maître.", false);
  // An inactive account is refused without counting a failure.
  if (!isTrue(*account, "actif"))
    return refusal(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");

  std::string pinHash = textField(body, "pin_hash_hex");
  // An empty PIN hash in the body is refused even when the stored hash is empty.
  if (pinHash.empty() || !sameSecret(pinHash, textField(*account, "pin_hash_hex"))) {
    return failure(401, "Code PIN incorrect.", true);
  }
  std::string storedPassword = textField(*account, "mot_de_passe_hash_hex");
  // The password is checked only when the account has one stored.
  if (!storedPassword.empty() && !sameSecret(textField(body, "mot_de_passe_hash_hex"), storedPassword)) {
    return failure(401, "Mot de passe incorrect.", true);
  }
  // Success clears the identifier counter but leaves the address counter as it is.
  state.attempts.forget(identifierKey);

  // On first access the old credentials have just been verified; all three new values are required
  // before any is replaced.
  if (isTrue(*account, "premier_acces")) {
    std::string newSalt = textField(body, "nouveau_sel_hex");
    std::string newPin = textField(body, "nouveau_pin_hash_hex");
    std::string newPassword = textField(body, "nouveau_mdp_hash_hex");
    // This refusal opens no session, yet the identifier counter has already been cleared.
    if (newSalt.empty() || newPin.empty() || newPassword.empty()) {
      return refusal(
          400,
          "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et "
          "votre nouveau PIN à 6 chiffres.");
    }
    (*account)["sel_hex"] = newSalt;
    (*account)["pin_hash_hex"] = newPin;
    (*account)["mot_de_passe_hash_hex"] = newPassword;
    (*account)["premier_acces"] = false;
    state.accountsChanged = true;
  }

  if (!inviteCode.empty()) {
    // Every invitation carrying the exact trimmed code is marked, not just the first one.
    for (auto& invitation : state.invitations) {
      if (invitation.is_object() && invitation.contains("code") && invitation["code"] == inviteCode) {
        invitation["statut"] = "consommee";
        state.invitationsChanged = true;
      }
    }
  }

  // The plain token appears only in this answer; the session keeps its hash.
  std::string token = newSessionToken();
  state.sessions.push_back(Json{{"token", sha256Hex(token)},
                                {"compte_id", textField(*account, "id")},
                                {"identifiant", textField(*account, "identifiant")},
                                {"nom_complet", textField(*account, "nom_complet")},
                                {"role", textField(*account, "role", "operateur")},
                                {"device_label", deviceLabel},
                                {"cree_le_ms", now},
                                {"derniere_activite_ms", now},
                                {"expire_le_ms", now + kSessionLifetimeMs},
                                {"revoquee", false}});
  // Written while the caller still holds the lock; the caller flushes after release.
  writeStateFile(state);
  return jsonAnswer(200, Json{{"ok", true},
                              {"token", token},
                              {"compte", accountForCollaborators(*account)},
                              {"structure", state.structure},
                              {"revision", state.revision}});
}

// Answers 200 even for an empty or unknown token.
Response logoutRoute(WifiState& state, const std::string& token) {
  if (!token.empty()) revokeMatching(state, sha256Hex(token));
  writeStateFile(state);
  return jsonAnswer(200, Json{{"ok", true}});
}

// Writes the state file under the lock and flushes it after the lock is released.
void revokeSession(WifiRuntime& runtime, const std::string& tokenHash) {
  {
    std::lock_guard lock(runtime.mutex);
    revokeMatching(runtime.state, tokenHash);
    writeStateFile(runtime.state);
  }
  flushStateFile(runtime.state);
}

}  // namespace kuvela::wifi
