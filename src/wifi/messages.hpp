#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

// Every refusal text the server sends, as the collaborators' pages show them:
// one name for each, and the texts in one table in the order of the names.
namespace kuvela::wifi::messages {

enum Refusal : std::size_t {
  // Session check of the data routes (401).
  kTokenMissing,
  kSessionUnknown,
  kSessionRevoked,
  kSessionTooOld,
  kSessionIdle,
  kSessionAccountMissing,
  kAccountRevoked,
  // Salt and sign-in.
  kSaltIdentifierUnknown,
  kSignInIdentifierUnknown,
  kSignInAccountRevoked,
  kWrongPin,
  kWrongPassword,
  kFirstAccessIncomplete,
  kTooManyAttempts,
  // Joining with an invitation.
  kInvitationUnknown,
  kInvitationConsumed,
  kInvitationCancelled,
  kInvitationExpired,
  kInvitedAccountMissing,
  kInvitedAccountRevoked,
  // Changes.
  kReadOnlyRole,
  kDeletionNotAllowed,
  kChangeIncomplete,
  kUnknownTable,
  kUnknownChangeType,
  kDeletionIdMissing,
  kRecordMissing,
  kRecordIdMissing,
  kVersionOutOfRange,
  kVersionConflict,
  // Any route that reads a body.
  kBodyTooLarge,
  kRefusalCount,
};

inline const std::string kTexts[] = {
    // Session check of the data routes (401).
    "Jeton de session manquant.",                               // kTokenMissing
    "Session inconnue ou expirée.",                             // kSessionUnknown
    "Session révoquée par le Propriétaire.",                    // kSessionRevoked
    "Session expirée (durée maximale de 24 heures atteinte).",  // kSessionTooOld
    "Session expirée après 5 minutes d'inactivité.",            // kSessionIdle
    "Compte collaborateur introuvable.",                        // kSessionAccountMissing
    "Ce compte a été révoqué par le Propriétaire.",             // kAccountRevoked
    // Salt and sign-in.
    "Identifiant collaborateur introuvable sur l'appareil maître.",  // kSaltIdentifierUnknown
    "Identifiant introuvable sur l'appareil maître.",                // kSignInIdentifierUnknown
    "Ce compte collaborateur a été révoqué par le Propriétaire.",    // kSignInAccountRevoked
    "Code PIN incorrect.",                                           // kWrongPin
    "Mot de passe incorrect.",                                       // kWrongPassword
    // kFirstAccessIncomplete
    "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre "
    "nouveau PIN à 6 chiffres.",
    "Trop de tentatives échouées. Réessayez dans 15 minutes.",  // kTooManyAttempts
    // Joining with an invitation.
    "Code d'invitation introuvable sur l'appareil maître.",  // kInvitationUnknown
    "Cette invitation a déjà été utilisée.",                 // kInvitationConsumed
    "Cette invitation a été annulée.",                       // kInvitationCancelled
    "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.",  // kInvitationExpired
    "Compte collaborateur associé introuvable.",  // kInvitedAccountMissing
    "Ce compte collaborateur a été révoqué.",     // kInvitedAccountRevoked
    // Changes.
    "Rôle Lecteur : accès strictement en lecture seule.",                         // kReadOnlyRole
    "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.",  // kDeletionNotAllowed
    "Paramètres de mutation incomplets (table/op_uuid).",                         // kChangeIncomplete
    "Table inconnue sur l'appareil maître.",                                      // kUnknownTable
    "Type de mutation inconnu.",                                                  // kUnknownChangeType
    "Identifiant à supprimer manquant.",                                          // kDeletionIdMissing
    "Enregistrement manquant.",                                                   // kRecordMissing
    "Identifiant d'enregistrement manquant.",                                     // kRecordIdMissing
    "Version d'enregistrement invalide.",                                         // kVersionOutOfRange
    "Conflit de version : cette fiche a été modifiée ailleurs.",                  // kVersionConflict
    // Any route that reads a body.
    "Données envoyées trop volumineuses pour l'appareil maître.",  // kBodyTooLarge
};
static_assert(std::extent_v<decltype(kTexts)> == kRefusalCount, "one text for each refusal");

inline const std::string& text(Refusal refusal) { return kTexts[refusal]; }

// Sent as plain text, not as a JSON refusal: a device that cannot read the
// answer keeps its change and sends it again, as when the server is out of reach.
inline const std::string kBusy = "Appareil maître occupé : réessayez dans un instant.";

}  // namespace kuvela::wifi::messages
