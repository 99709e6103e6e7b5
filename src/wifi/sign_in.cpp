/*
 * Sign-in routes for a collaborator's device: saltRoute returns an account's salt and flags,
 * loginRoute checks the sent hashes and opens a session, and logoutRoute revokes one. Failures are
 * counted per identifier and per client address in state.attempts. A successful login may store
 * first-access credentials, consumes the account's invitation, adds a session holding only the
 * token's SHA-256, and stages the state file.
 */
#include "wifi/sign_in.hpp"

#include "platform/text.hpp"
#include "wifi/credentials.hpp"
#include "wifi/join.hpp"
#include "wifi/limits.hpp"
#include "wifi/messages.hpp"
#include "wifi/session_rules.hpp"
#include "wifi/state_file.hpp"

namespace kuvela::wifi {

namespace {

using platform::lowerAscii;

const std::string kDefaultDeviceLabel = "Appareil collaborateur";

std::string trimmed(const std::string& text) { return std::string(platform::trimAsciiSpace(text)); }

// First `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count) {
  // i is a byte index: each round steps over one lead byte, then its continuation bytes
  // (10xxxxxx). Example: "éa" with count 1 ends at i 2, since é is two bytes, so é is kept whole.
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size() && seen < count; ++seen) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

// The first account whose identifier, lower-cased, equals `identifier`.
Json* findAccountByIdentifier(WifiState& state, const std::string& identifier) {
  // Returns a pointer into state.comptes, so it must not outlive a change to that array; entries
  // without a string identifiant are skipped.
  for (auto& account : state.comptes) {
    if (account.is_object() && account.contains("identifiant") && account["identifiant"].is_string() &&
        lowerAscii(account["identifiant"].get<std::string>()) == identifier) {
      return &account;
    }
  }
  return nullptr;
}

// At first access the device sets the account's own PIN and password.
std::optional<Response> takeNewCredentials(WifiState& state, Json& account, const Json& body) {
  std::string newSalt = textField(body, "nouveau_sel_hex");
  std::string newPin = textField(body, "nouveau_pin_hash_hex");
  std::string newPassword = textField(body, "nouveau_mdp_hash_hex");
  // A missing field refuses with 400 before anything is written, so the account keeps its
  // first-access state.
  if (newSalt.empty() || newPin.empty() || newPassword.empty()) {
    return refusal(400, messages::text(messages::kFirstAccessIncomplete));
  }
  account["sel_hex"] = newSalt;
  account["pin_hash_hex"] = newPin;
  account["mot_de_passe_hash_hex"] = newPassword;
  account["premier_acces"] = false;
  // applySnapshot reads this flag to keep these credentials over an owner's list that still shows
  // the first access.
  state.accountsChanged = true;
  return std::nullopt;
}

// Only the signing-in account's own invitations are used up: a code typed by
// someone else leaves a colleague's invitation as it was.
void consumeInvitation(WifiState& state, const std::string& inviteCode, const Json& account) {
  if (inviteCode.empty()) return;
  // The loop does not stop at a match: every invitation with this code for the account is marked,
  // and invitationsChanged makes applySnapshot keep the status.
  for (auto& invitation : state.invitations) {
    if (invitation.is_object() && invitation.contains("code") && invitation["code"] == inviteCode &&
        invitationIsFor(invitation, account)) {
      invitation["statut"] = "consommee";
      state.invitationsChanged = true;
    }
  }
}

}  // namespace

Response saltRoute(WifiState& state, const std::string& query) {
  std::string identifier = lowerAscii(trimmed(queryValue(query, "identifiant")));
  const Json* account = findAccountByIdentifier(state, identifier);
  if (account == nullptr) return refusal(404, messages::text(messages::kSaltIdentifierUnknown));
  if (!isTrue(*account, "actif")) return refusal(403, messages::text(messages::kAccountRevoked));
  // The salt is given before any PIN check; a_mot_de_passe tells whether a password hash is also
  // checked.
  return jsonAnswer(200, Json{{"ok", true},
                              {"sel_hex", textField(*account, "sel_hex")},
                              {"a_mot_de_passe", hasText(*account, "mot_de_passe_hash_hex")},
                              {"premier_acces", isTrue(*account, "premier_acces")}});
}

Response loginRoute(WifiState& state, const Json& body, const std::string& clientAddress) {
  std::string identifier = lowerAscii(trimmed(textField(body, "identifiant")));
  std::string deviceLabel =
      body.contains("device_label") && body["device_label"].is_string()
          ? firstCharacters(body["device_label"].get<std::string>(), limits::kMaxDeviceLabel)
          : kDefaultDeviceLabel;

  std::int64_t now = state.now();
  std::string identifierKey = "identifiant:" + identifier;
  std::string addressKey = "adresse:" + clientAddress;
  // A blocked key refuses before the account is looked up, so even correct credentials are turned
  // away.
  if (state.attempts.blocked(identifierKey, limits::kMaxFailuresPerIdentifier, now) ||
      state.attempts.blocked(addressKey, limits::kMaxFailuresPerAddress, now)) {
    return refusal(403, messages::text(messages::kTooManyAttempts));
  }
  // Every counted failure charges the address; the identifier key is charged only when the account
  // exists, so unknown identifiers add no identifier entries.
  auto failure = [&](int status, const std::string& message, bool accountExists) {
    state.attempts.recordFailure(addressKey, now);
    if (accountExists) state.attempts.recordFailure(identifierKey, now);
    return refusal(status, message);
  };

  Json* account = findAccountByIdentifier(state, identifier);
  if (account == nullptr) return failure(401, messages::text(messages::kSignInIdentifierUnknown), false);
  // A revoked account is refused without counting a failure.
  if (!isTrue(*account, "actif")) return refusal(403, messages::text(messages::kSignInAccountRevoked));

  std::string pinHash = textField(body, "pin_hash_hex");
  if (pinHash.empty() || !sameSecret(pinHash, textField(*account, "pin_hash_hex"))) {
    return failure(401, messages::text(messages::kWrongPin), true);
  }
  std::string storedPassword = textField(*account, "mot_de_passe_hash_hex");
  // An account with no stored password hash is checked on the PIN alone.
  if (!storedPassword.empty() && !sameSecret(textField(body, "mot_de_passe_hash_hex"), storedPassword)) {
    return failure(401, messages::text(messages::kWrongPassword), true);
  }
  // Only the identifier's failures are cleared; the address keeps its count.
  state.attempts.forget(identifierKey);

  if (isTrue(*account, "premier_acces")) {
    if (auto refused = takeNewCredentials(state, *account, body)) return std::move(*refused);
  }
  consumeInvitation(state, trimmed(textField(body, "code_invite")), *account);

  makeRoomForSession(state, textField(*account, "id"));
  std::string token = newSessionToken();
  // Only the token's SHA-256 is stored, so the raw token exists solely in this answer; expiry is
  // fixed here at creation.
  state.sessions.push_back(Json{{"token", sha256Hex(token)},
                                {"compte_id", textField(*account, "id")},
                                {"identifiant", textField(*account, "identifiant")},
                                {"nom_complet", textField(*account, "nom_complet")},
                                {"role", textField(*account, "role", "operateur")},
                                {"device_label", deviceLabel},
                                {"cree_le_ms", now},
                                {"derniere_activite_ms", now},
                                {"expire_le_ms", now + limits::kSessionLifetimeMs},
                                {"revoquee", false}});
  // Only stages the content; it reaches disk at the next flushStateFile.
  writeStateFile(state);
  return jsonAnswer(200, Json{{"ok", true},
                              {"token", token},
                              {"compte", accountForCollaborators(*account)},
                              {"structure", state.structure},
                              {"revision", state.revision}});
}

Response logoutRoute(WifiState& state, const std::string& token) {
  // An empty token revokes nothing, yet the file is still staged and the answer is still ok.
  if (!token.empty()) revokeMatching(state, sha256Hex(token));
  writeStateFile(state);
  return jsonAnswer(200, Json{{"ok", true}});
}

}  // namespace kuvela::wifi
