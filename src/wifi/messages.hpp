#pragma once

#include <string>

// Every refusal text the server sends, as the collaborators' pages show them.
namespace kuvela::wifi::messages {

// Session check of the data routes (401).
inline const std::string kTokenMissing = "Jeton de session manquant.";
inline const std::string kSessionUnknown = "Session inconnue ou expirée.";
inline const std::string kSessionRevoked = "Session révoquée par le Propriétaire.";
inline const std::string kSessionTooOld = "Session expirée (durée maximale de 24 heures atteinte).";
inline const std::string kSessionIdle = "Session expirée après 5 minutes d'inactivité.";
inline const std::string kSessionAccountMissing = "Compte collaborateur introuvable.";
inline const std::string kAccountRevoked = "Ce compte a été révoqué par le Propriétaire.";

// Salt and sign-in.
inline const std::string kSaltIdentifierUnknown =
    "Identifiant collaborateur introuvable sur l'appareil maître.";
inline const std::string kSignInIdentifierUnknown = "Identifiant introuvable sur l'appareil maître.";
inline const std::string kSignInAccountRevoked = "Ce compte collaborateur a été révoqué par le Propriétaire.";
inline const std::string kWrongPin = "Code PIN incorrect.";
inline const std::string kWrongPassword = "Mot de passe incorrect.";
inline const std::string kFirstAccessIncomplete =
    "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre "
    "nouveau PIN à 6 chiffres.";
inline const std::string kTooManyAttempts = "Trop de tentatives échouées. Réessayez dans 15 minutes.";

// Joining with an invitation.
inline const std::string kInvitationUnknown = "Code d'invitation introuvable sur l'appareil maître.";
inline const std::string kInvitationConsumed = "Cette invitation a déjà été utilisée.";
inline const std::string kInvitationCancelled = "Cette invitation a été annulée.";
inline const std::string kInvitationExpired =
    "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.";
inline const std::string kInvitedAccountMissing = "Compte collaborateur associé introuvable.";
inline const std::string kInvitedAccountRevoked = "Ce compte collaborateur a été révoqué.";

// Changes.
inline const std::string kReadOnlyRole = "Rôle Lecteur : accès strictement en lecture seule.";
inline const std::string kDeletionNotAllowed =
    "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.";
inline const std::string kChangeIncomplete = "Paramètres de mutation incomplets (table/op_uuid).";
inline const std::string kUnknownTable = "Table inconnue sur l'appareil maître.";
inline const std::string kUnknownChangeType = "Type de mutation inconnu.";
inline const std::string kDeletionIdMissing = "Identifiant à supprimer manquant.";
inline const std::string kRecordMissing = "Enregistrement manquant.";
inline const std::string kRecordIdMissing = "Identifiant d'enregistrement manquant.";
inline const std::string kVersionOutOfRange = "Version d'enregistrement invalide.";
inline const std::string kVersionConflict = "Conflit de version : cette fiche a été modifiée ailleurs.";

}  // namespace kuvela::wifi::messages
