/*
 * Answers a device that presents an invitation code. It checks the client address against the
 * failure counter, finds the invitation by exact code and refuses it by status or expiry. It then
 * finds the invited account, marks the invitation reserved and returns that account's sign-in
 * details, salt included. Each change to an invitation sets invitationsChanged, so the next
 * handover to the owner's page carries the invitation list.
 */
#include "wifi/join.hpp"

#include "platform/text.hpp"
#include "wifi/limits.hpp"
#include "wifi/messages.hpp"

namespace kuvela::wifi {

namespace {

using platform::lowerAscii;

// Returns the first account in state.comptes that the invitation names; the pointer points into
// that list.
const Json* invitedAccount(const WifiState& state, const Json& invitation) {
  for (const auto& account : state.comptes) {
    if (invitationIsFor(invitation, account)) return &account;
  }
  return nullptr;
}

}  // namespace

bool invitationIsFor(const Json& invitation, const Json& account) {
  if (!account.is_object()) return false;
  std::string accountId = textField(account, "id");
  // An id match is tried first; an empty account id never matches, even when the invitation has no
  // collaborateur_id.
  if (!accountId.empty() && textField(invitation, "collaborateur_id") == accountId) return true;
  std::string identifier = lowerAscii(textField(account, "identifiant"));
  // Example: identifiant "Marie.D" matches an invitation holding "marie.d"; an empty identifier
  // matches nothing.
  return !identifier.empty() && lowerAscii(textField(invitation, "identifiant")) == identifier;
}

Response joinRoute(WifiState& state, const Json& body, const std::string& clientAddress) {
  std::string code(platform::trimAsciiSpace(textField(body, "code")));
  std::int64_t now = state.now();
  std::string addressKey = "adresse:" + clientAddress;
  if (state.attempts.blocked(addressKey, limits::kMaxFailuresPerIdentifier, now))
    return refusal(403, messages::text(messages::kTooManyAttempts));

  Json* invitation = nullptr;
  for (auto& candidate : state.invitations) {
    if (candidate.is_object() && candidate.contains("code") && candidate["code"] == code) {
      invitation = &candidate;
      break;
    }
  }
  // Only an unknown code counts as a failure for the address; consumed, cancelled or expired codes
  // do not.
  if (invitation == nullptr) {
    state.attempts.recordFailure(addressKey, now);
    return refusal(404, messages::text(messages::kInvitationUnknown));
  }
  std::string status = textField(*invitation, "statut");
  if (status == "consommee") return refusal(400, messages::text(messages::kInvitationConsumed));
  if (status == "annulee") return refusal(400, messages::text(messages::kInvitationCancelled));
  auto expiry = integerField(*invitation, "expire_le_ms");
  // A missing or zero expiry never expires.
  if (expiry && *expiry > 0 && *expiry < now) {
    (*invitation)["statut"] = "expiree";
    state.invitationsChanged = true;
    return refusal(400, messages::text(messages::kInvitationExpired));
  }

  const Json* account = invitedAccount(state, *invitation);
  if (account == nullptr) return refusal(404, messages::text(messages::kInvitedAccountMissing));
  if (!isTrue(*account, "actif")) return refusal(403, messages::text(messages::kInvitedAccountRevoked));

  (*invitation)["statut"] = "reservee";
  state.invitationsChanged = true;
  return jsonAnswer(200, Json{{"ok", true},
                              {"identifiant", textField(*account, "identifiant")},
                              {"nom_complet", textField(*account, "nom_complet")},
                              {"role", textField(*account, "role", "operateur")},
                              {"premier_acces", isTrue(*account, "premier_acces")},
                              {"a_mot_de_passe", hasText(*account, "mot_de_passe_hash_hex")},
                              {"sel_hex", textField(*account, "sel_hex")}});
}

}  // namespace kuvela::wifi
