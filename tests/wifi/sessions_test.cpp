/*
 * Checks how collaborator devices join with an invitation code, sign in, keep or lose their
 * sessions, and what is stored about them in the state file, all through HTTP requests to the test
 * server. Most fixtures start the server on the team snapshot; some tests then read or change
 * runtime.state under its mutex, and advance() moves the injected clock to cross expiry and
 * lockout limits. Owner-side effects are checked through pullMutations and serverStatus. The
 * state-file tests stop and restart servers on the same data to show what survives.
 */
#include <sys/stat.h>

#include <fstream>

#include "platform/files.hpp"
#include "support.hpp"
#include "wifi/credentials.hpp"
#include "wifi/limits.hpp"
#include "wifi/messages.hpp"
#include "wifi/mutations.hpp"
#include "wifi/server.hpp"
#include "wifi/session_rules.hpp"
#include "wifi/snapshot.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;
using limits::kAttemptWindowMs;
using limits::kMaxFailuresPerIdentifier;

// Starts the server in SetUp, so every test here and in the fixtures derived from it begins with
// the team snapshot loaded.
class JoinTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  }
  // Locks runtime.mutex because server threads change the same invitations; returns an empty
  // string for an unknown code.
  std::string invitationStatus(const std::string& code) {
    std::lock_guard lock(runtime.mutex);
    for (const auto& invitation : runtime.state.invitations) {
      if (invitation["code"] == code) return invitation["statut"];
    }
    return {};
  }
};

TEST_F(JoinTest, ValidCodeReservesTheInvitationAndDescribesTheAccount) {
  // The surrounding spaces in the code are accepted, so the code is trimmed before lookup.
  auto reply = post(port, "/api/wifi/rejoindre", {{"code", " 123456 "}, {"device_label", "Tel"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json(), (Json{{"ok", true},
                                {"identifiant", "denis"},
                                {"nom_complet", "Nom de denis"},
                                {"role", "operateur"},
                                {"premier_acces", true},
                                {"a_mot_de_passe", true},
                                {"sel_hex", kSalt}}));
  EXPECT_EQ(invitationStatus("123456"), "reservee");
  // A reserved invitation may be presented again.
  EXPECT_EQ(post(port, "/api/wifi/rejoindre", {{"code", "123456"}}).status, 200);
  // The reservation is reported to the owner once: a second pull has no invitation updates at all.
  auto pulled = pullMutations(runtime);
  EXPECT_EQ(pulled["invitations_maj"][0]["statut"], "reservee");
  EXPECT_TRUE(pullMutations(runtime)["invitations_maj"].is_null());
}

TEST_F(JoinTest, Refusals) {
  struct Case {
    Json body;
    int status;
    std::string message;
  };
  // A numeric code, like a missing one, gets the same not-found answer as an unknown string code;
  // only the revoked and expired cases get their own status.
  const std::vector<Case> cases = {
      {{{"code", "999999"}}, 404, "Code d'invitation introuvable sur l'appareil maître."},
      {{{"code", 123456}}, 404, "Code d'invitation introuvable sur l'appareil maître."},
      {Json::object(), 404, "Code d'invitation introuvable sur l'appareil maître."},
      {{{"code", "654321"}}, 403, "Ce compte collaborateur a été révoqué."},
      {{{"code", "111111"}},
       400,
       "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire."},
  };
  for (const auto& c : cases) {
    auto reply = post(port, "/api/wifi/rejoindre", c.body);
    EXPECT_EQ(reply.status, c.status) << c.body;
    EXPECT_EQ(reply.json(), (Json{{"ok", false}, {"erreur", c.message}})) << c.body;
  }
  // Presenting an expired code marks it expiree, while a refused code for a revoked account leaves
  // its invitation active.
  EXPECT_EQ(invitationStatus("111111"), "expiree");
  EXPECT_EQ(invitationStatus("654321"), "active");
}

TEST_F(JoinTest, ConsumedInvitationIsRefusedAfterSignIn) {
  // Signing in with code_invite and the new first-access credentials is what consumes the
  // invitation.
  auto reply = post(port, "/api/wifi/login",
                    {{"identifiant", "denis"},
                     {"pin_hash_hex", secretHash("123456", kSalt)},
                     {"mot_de_passe_hash_hex", secretHash("secret1", kSalt)},
                     {"code_invite", "123456"},
                     {"nouveau_sel_hex", "ab"},
                     {"nouveau_pin_hash_hex", "cd"},
                     {"nouveau_mdp_hash_hex", "ef"}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(invitationStatus("123456"), "consommee");
  auto again = post(port, "/api/wifi/rejoindre", {{"code", "123456"}});
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.json()["erreur"], "Cette invitation a déjà été utilisée.");
}

TEST_F(JoinTest, AnInvitationMadeBeforeTheOwnerPulledIsKnownAtOnceAndAUsedCodeStaysUsed) {
  ASSERT_EQ(post(port, "/api/wifi/rejoindre", {{"code", "123456"}}).status, 200);
  // The owner publishes before its next pull has taken the reservation: its list
  // still says "active", and it holds a new invitation.
  Json snapshot = teamSnapshot(kStartMs);
  snapshot["invitations"].push_back({{"code", "222222"},
                                     {"collaborateur_id", "a2"},
                                     {"identifiant", "bintou"},
                                     {"statut", "active"},
                                     {"expire_le_ms", kStartMs + 900000}});
  // The owner's list still says "active" for 123456, yet the status stays reservee: a published
  // snapshot does not undo a reservation the owner has not yet pulled.
  ASSERT_TRUE(updateSnapshot(runtime, snapshot.dump()).ok);
  EXPECT_EQ(invitationStatus("123456"), "reservee");
  auto joined = post(port, "/api/wifi/rejoindre", {{"code", "222222"}});
  EXPECT_EQ(joined.status, 200) << joined.body;
  Json answer = pullMutations(runtime);
  std::vector<std::string> pulled;
  for (const auto& invitation : answer["invitations_maj"]) {
    pulled.push_back(invitation["code"].get<std::string>() + " " + invitation["statut"].get<std::string>());
  }
  // Every invitation is reported in the snapshot's order, with the new one last, each carrying the
  // server's status rather than the snapshot's.
  EXPECT_EQ(pulled, (std::vector<std::string>{"123456 reservee", "654321 active", "111111 active", "222222 reservee"}));
}

TEST_F(JoinTest, RepeatedUnknownCodesAreThrottledPerAddress) {
  // Each attempt uses a different unknown code, so the limit counts failures from this address,
  // whatever codes they carry.
  for (std::size_t i = 0; i < kMaxFailuresPerIdentifier; ++i) {
    EXPECT_EQ(post(port, "/api/wifi/rejoindre", {{"code", std::to_string(100000 + i)}}).status, 404);
  }
  // Once blocked, even the valid code is refused with 403 until the window passes.
  auto blocked = post(port, "/api/wifi/rejoindre", {{"code", "123456"}});
  EXPECT_EQ(blocked.status, 403);
  EXPECT_EQ(blocked.json()["erreur"], messages::text(messages::kTooManyAttempts));
  // Advancing by exactly kAttemptWindowMs is enough to lift the block.
  advance(kAttemptWindowMs);
  EXPECT_EQ(post(port, "/api/wifi/rejoindre", {{"code", "123456"}}).status, 200);
}

class SignInTest : public JoinTest {};

TEST_F(SignInTest, SaltRoute) {
  // In the query, "+" decodes to a space and "%41" to "A", so "+AW%41+" becomes " AWA ", which
  // must resolve to the account awa.
  auto reply = get(port, "/api/wifi/salt?x=1&identifiant=+AW%41+&identifiant=bintou");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.json(),
            (Json{{"ok", true}, {"sel_hex", kSalt}, {"a_mot_de_passe", true}, {"premier_acces", false}}));
  EXPECT_EQ(get(port, "/api/wifi/salt?identifiant=fatou").json()["a_mot_de_passe"], false);
  EXPECT_EQ(get(port, "/api/wifi/salt?identifiant=denis").json()["premier_acces"], true);
  auto missing = get(port, "/api/wifi/salt?identifiant=zoe");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.json()["erreur"], "Identifiant collaborateur introuvable sur l'appareil maître.");
  auto revoked = get(port, "/api/wifi/salt?identifiant=emile");
  EXPECT_EQ(revoked.status, 403);
  EXPECT_EQ(revoked.json()["erreur"], "Ce compte a été révoqué par le Propriétaire.");
}

TEST_F(SignInTest, SuccessHandsOutTheTokenOnceAndKeepsOnlyItsHash) {
  auto reply = post(port, "/api/wifi/login",
                    {{"identifiant", " AWA "},
                     {"pin_hash_hex", secretHash("123456", kSalt)},
                     {"mot_de_passe_hash_hex", secretHash("secret1", kSalt)},
                     {"device_label", std::string(100, 'x')}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  Json answer = reply.json();
  std::string token = answer["token"];
  // 64 lowercase hexadecimal characters, the same length as the SHA-256 hex digest stored for it.
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(answer["compte"]["identifiant"], "awa");
  EXPECT_FALSE(answer["compte"].contains("pin_hash_hex"));
  EXPECT_FALSE(answer["compte"].contains("sel_hex"));
  EXPECT_FALSE(answer["compte"].contains("mot_de_passe_hash_hex"));
  EXPECT_EQ(answer["structure"]["nomOrganisme"], "Centre de Santé Espoir");

  Json session = serverStatus(runtime)["sessions"][0];
  EXPECT_EQ(session["token"], sha256Hex(token));
  // The 100-character label is cut to 80.
  EXPECT_EQ(session["device_label"], std::string(80, 'x'));
  EXPECT_EQ(session["role"], "gestionnaire");
  // 86400000 ms is 24 hours from sign-in on the injected clock.
  EXPECT_EQ(session["expire_le_ms"], kStartMs + 86400000);

  auto file = platform::readWholeFile(stateFile());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->find(token), std::string::npos);
  // The state file stores only the token's hash, and its mode must be 0600.
  EXPECT_NE(file->find(sha256Hex(token)), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(stateFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The hash shown in the status is not itself a usable token.
  EXPECT_EQ(get(port, "/api/wifi/snapshot", session["token"]).status, 401);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", token).status, 200);
}

TEST_F(SignInTest, Refusals) {
  struct Case {
    Json body;
    int status;
    std::string message;
  };
  std::string pin = secretHash("123456", kSalt);
  std::string password = secretHash("secret1", kSalt);
  // Each case is refused before any session or account update is made, which the checks after the
  // loop confirm. A PIN hash one character short is refused like an empty one, and denis, on first
  // access, needs every new credential and not just the PIN.
  const std::vector<Case> cases = {
      {{{"identifiant", "zoe"}, {"pin_hash_hex", pin}},
       401,
       "Identifiant introuvable sur l'appareil maître."},
      {{{"identifiant", "emile"}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", password}},
       403,
       "Ce compte collaborateur a été révoqué par le Propriétaire."},
      {{{"identifiant", "awa"}, {"pin_hash_hex", ""}, {"mot_de_passe_hash_hex", password}},
       401,
       "Code PIN incorrect."},
      {{{"identifiant", "awa"}, {"pin_hash_hex", pin.substr(1)}, {"mot_de_passe_hash_hex", password}},
       401,
       "Code PIN incorrect."},
      {{{"identifiant", "bintou"}, {"pin_hash_hex", pin}, {"mot_de_passe_hash_hex", ""}},
       401,
       "Mot de passe incorrect."},
      {{{"identifiant", "denis"},
        {"pin_hash_hex", pin},
        {"mot_de_passe_hash_hex", password},
        {"nouveau_pin_hash_hex", "cd"}},
       400,
       "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre "
       "nouveau "
       "PIN à 6 chiffres."},
  };
  for (const auto& c : cases) {
    auto reply = post(port, "/api/wifi/login", c.body);
    EXPECT_EQ(reply.status, c.status) << c.body;
    EXPECT_EQ(reply.json(), (Json{{"ok", false}, {"erreur", c.message}})) << c.body;
  }
  EXPECT_TRUE(serverStatus(runtime)["sessions"].empty());
  EXPECT_TRUE(pullMutations(runtime)["comptes_maj"].is_null());
}

TEST_F(SignInTest, AccountWithoutPasswordAcceptsAnyPasswordHash) {
  auto reply = post(port, "/api/wifi/login",
                    {{"identifiant", "fatou"}, {"pin_hash_hex", secretHash("123456", kSalt)}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  // Without device_label, the session gets the default label.
  EXPECT_EQ(serverStatus(runtime)["sessions"][0]["device_label"], "Appareil collaborateur");
}

TEST_F(SignInTest, FirstAccessReplacesTheCredentialsAndReportsThemOnce) {
  auto reply = post(port, "/api/wifi/login",
                    {{"identifiant", "denis"},
                     {"pin_hash_hex", secretHash("123456", kSalt)},
                     {"mot_de_passe_hash_hex", secretHash("secret1", kSalt)},
                     {"nouveau_sel_hex", "ffeeddccbbaa99887766554433221100"},
                     {"nouveau_pin_hash_hex", secretHash("654321", "ffeeddccbbaa99887766554433221100")},
                     {"nouveau_mdp_hash_hex", secretHash("nouveau", "ffeeddccbbaa99887766554433221100")}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(reply.json()["compte"]["premier_acces"], false);

  // A push made before the owner's page pulled keeps the collaborator's new
  // credentials, and the owner's revocation of another account holds at once.
  std::string awaSession = signIn("awa");
  Json snapshot = teamSnapshot(kStartMs);
  ASSERT_EQ(snapshot["comptes"][1]["identifiant"], "awa");
  snapshot["comptes"][1]["actif"] = false;
  // Marking awa inactive in a published snapshot ends its session at once, before the owner pulls
  // anything.
  ASSERT_TRUE(updateSnapshot(runtime, snapshot.dump()).ok);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", awaSession).status, 401);
  Json pulled = pullMutations(runtime);
  EXPECT_EQ(pulled["comptes_maj"][1]["actif"], false);
  ASSERT_TRUE(pulled["comptes_maj"].is_array());
  // Index 4 in comptes_maj is denis, whose new salt and cleared first-access flag survived the
  // owner's snapshot, which still held the old credentials.
  Json denis = pulled["comptes_maj"][4];
  EXPECT_EQ(denis["identifiant"], "denis");
  EXPECT_EQ(denis["premier_acces"], false);
  EXPECT_EQ(denis["sel_hex"], "ffeeddccbbaa99887766554433221100");
  // The account updates are handed over once; a second pull returns none.
  EXPECT_TRUE(pullMutations(runtime)["comptes_maj"].is_null());

  EXPECT_EQ(post(port, "/api/wifi/login",
                 {{"identifiant", "denis"},
                  {"pin_hash_hex", secretHash("654321", "ffeeddccbbaa99887766554433221100")},
                  {"mot_de_passe_hash_hex", secretHash("nouveau", "ffeeddccbbaa99887766554433221100")}})
                .status,
            200);
}

TEST_F(SignInTest, RepeatedWrongPinsLockTheIdentifierForFifteenMinutes) {
  Json wrong = {{"identifiant", "awa"},
                {"pin_hash_hex", secretHash("000000", kSalt)},
                {"mot_de_passe_hash_hex", secretHash("secret1", kSalt)}};
  // Wrong PINs for one identifier, with the right password each time.
  for (std::size_t i = 0; i < kMaxFailuresPerIdentifier; ++i) {
    EXPECT_EQ(post(port, "/api/wifi/login", wrong).status, 401);
  }
  Json right = wrong;
  right["pin_hash_hex"] = secretHash("123456", kSalt);
  auto blocked = post(port, "/api/wifi/login", right);
  EXPECT_EQ(blocked.status, 403);
  EXPECT_EQ(blocked.json()["erreur"], messages::text(messages::kTooManyAttempts));
  // Other identifiers from the same address are not locked by these five.
  signIn("bintou");
  advance(kAttemptWindowMs - 1);
  // At kAttemptWindowMs - 1 the lock still holds; one more millisecond lifts it.
  EXPECT_EQ(post(port, "/api/wifi/login", right).status, 403);
  advance(1);
  EXPECT_EQ(post(port, "/api/wifi/login", right).status, 200);
}

TEST_F(SignInTest, LogoutRevokesOnlyThePresentedSession) {
  std::string first = signIn("awa");
  std::string second = signIn("awa");
  // Logout without a token, or with an unknown one, still answers 200 and revokes nothing.
  EXPECT_EQ(post(port, "/api/wifi/logout", Json::object()).json(), (Json{{"ok", true}}));
  EXPECT_EQ(post(port, "/api/wifi/logout", Json::object(), "inconnu").status, 200);
  EXPECT_EQ(post(port, "/api/wifi/logout", Json::object(), first).status, 200);
  auto refused = get(port, "/api/wifi/snapshot", first);
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.json()["erreur"], "Session révoquée par le Propriétaire.");
  EXPECT_EQ(get(port, "/api/wifi/snapshot", second).status, 200);
  EXPECT_EQ(serverStatus(runtime)["sessions"].size(), 1u);
}

class SessionRulesTest : public JoinTest {};

TEST_F(SessionRulesTest, IdleLimitIsFiveMinutes) {
  std::string token = signIn("awa");
  // Each request renews the idle timer, so two gaps of 4 min 59 s pass even though together they
  // exceed five minutes.
  advance(4 * 60000 + 59000);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", token).status, 200);
  advance(4 * 60000 + 59000);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", token).status, 200);
  advance(5 * 60000 + 1000);
  // The idle session is dropped from the status before any request touches it.
  EXPECT_TRUE(serverStatus(runtime)["sessions"].empty());
  auto idle = get(port, "/api/wifi/snapshot", token);
  EXPECT_EQ(idle.status, 401);
  EXPECT_EQ(idle.json()["erreur"], "Session expirée après 5 minutes d'inactivité.");
  // The idle expiry is explained once; after that the token is unknown and gets the revoked
  // message.
  EXPECT_EQ(get(port, "/api/wifi/snapshot", token).json()["erreur"], "Session révoquée par le Propriétaire.");
}

TEST_F(SessionRulesTest, LifetimeIsTwentyFourHoursEvenWhenUsed) {
  std::string token = signIn("awa");
  // 360 requests, one every 4 minutes, bring the clock to exactly 24 hours with the session still
  // valid; one more millisecond ends it even though it was never idle.
  for (int minute = 4; minute <= 24 * 60; minute += 4) {
    advance(4 * 60000);
    ASSERT_EQ(get(port, "/api/wifi/snapshot", token).status, 200) << minute;
  }
  advance(1);
  auto expired = get(port, "/api/wifi/snapshot", token);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.json()["erreur"], "Session expirée (durée maximale de 24 heures atteinte).");
}

TEST_F(SessionRulesTest, RevocationByCommandAndBySnapshot) {
  std::string awa = signIn("awa");
  std::string bintou = signIn("bintou");
  Json sessions = serverStatus(runtime)["sessions"];
  ASSERT_EQ(sessions.size(), 2u);
  // revokeSession takes the hash shown in the status, not the token the device holds.
  revokeSession(runtime, sessions[0]["token"]);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", awa).json()["erreur"], "Session révoquée par le Propriétaire.");
  EXPECT_EQ(serverStatus(runtime)["sessions"].size(), 1u);

  Json snapshot = teamSnapshot(kStartMs);
  // A snapshot that deactivates bintou removes its session too.
  snapshot["comptes"][2]["actif"] = false;  // bintou
  ASSERT_TRUE(updateSnapshot(runtime, snapshot.dump()).ok);
  EXPECT_TRUE(serverStatus(runtime)["sessions"].empty());
  EXPECT_EQ(get(port, "/api/wifi/snapshot", bintou).json()["erreur"],
            "Session révoquée par le Propriétaire.");
}

TEST_F(SessionRulesTest, MissingTokenAndMissingAccount) {
  EXPECT_EQ(get(port, "/api/wifi/snapshot").json()["erreur"], "Jeton de session manquant.");
  std::string token = signIn("awa");
  {
    // An account that vanished without a snapshot sweep (the server's own
    // accounts are kept while a first access waits to be pulled).
    std::lock_guard lock(runtime.mutex);
    // Changing the stored account id makes the session's account lookup fail, while the session
    // itself stays listed.
    runtime.state.comptes[1]["id"] = "autre";
  }
  auto reply = get(port, "/api/wifi/snapshot", token);
  EXPECT_EQ(reply.json()["erreur"], "Compte collaborateur introuvable.");
  EXPECT_EQ(serverStatus(runtime)["sessions"].size(), 1u);
}

// Unlike JoinTest, this starts no server in SetUp, so each test can prepare files and environment
// first.
class StateFileTest : public ServerTest {};

TEST_F(StateFileTest, SessionsAndAppliedChangesSurviveANewProcess) {
  ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  std::string token = signIn("awa");
  std::string revoked = signIn("bintou");
  // bintou's session is logged out before the stop, so only awa's should be restored.
  post(port, "/api/wifi/logout", Json::object(), revoked);
  Json change = {{"op_uuid", "op-1"}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", "p1"}}}};
  ASSERT_EQ(post(port, "/api/wifi/mutate", change, token).status, 200);
  std::uint64_t revision = serverStatus(runtime)["revision"];
  stopServer(runtime);

  // A new runtime driven by the same test clock stands in for a new process.
  WifiRuntime fresh{pageAssets()};
  fresh.state.clock = [this] { return now.load(); };
  auto started = startServer(fresh, 0, teamSnapshot(kStartMs).dump());
  ASSERT_TRUE(started.ok);
  Json status = Json::parse(started.value.get<std::string>());
  EXPECT_EQ(status["sessions"].size(), 1u);
  EXPECT_EQ(status["revision"], revision);
  std::uint16_t freshPort = status["port"];
  EXPECT_EQ(get(freshPort, "/api/wifi/snapshot", token).status, 200);
  // The replayed op_uuid is recognised as already applied after the restart.
  EXPECT_EQ(post(freshPort, "/api/wifi/mutate", change, token).json()["idempotent"], true);
  stopServer(fresh);
}

// No device could reach the server while the owner's computer was off, and the
// file keeps the activity of its last write only: idleness counts from the restart.
TEST_F(StateFileTest, RestoredSessionsCountTheirIdleTimeFromTheRestart) {
  ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  std::string token = signIn("awa");
  stopServer(runtime);
  advance(60 * 60000);
  // Restarts an hour later on the same runtime and port; the session is neither idle-expired nor
  // lost.
  ASSERT_TRUE(startServer(runtime, port, teamSnapshot(kStartMs).dump()).ok);
  EXPECT_EQ(serverStatus(runtime)["sessions"].size(), 1u);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", token).status, 200);
  // Five minutes and one millisecond after the restart pass the idle limit, so idleness is counted
  // from the restart.
  advance(5 * 60000 + 1);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", token).json()["erreur"],
            "Session expirée après 5 minutes d'inactivité.");
}

// Puts back the working directory and HOME however the test ends.
struct WorkingDirectoryAndHome {
  std::filesystem::path directory = std::filesystem::current_path();
  std::string home = ::getenv("HOME") ? ::getenv("HOME") : "";
  ~WorkingDirectoryAndHome() {
    std::filesystem::current_path(directory);
    if (!home.empty()) ::setenv("HOME", home.c_str(), 1);
  }
};

TEST_F(StateFileTest, WithoutADataFolderNothingIsWritten) {
  // With neither variable set there is no data folder: a path built from
  // nothing would land in the working directory, so work from an empty one.
  std::filesystem::path workDir = dataFolder / "cwd";
  std::filesystem::create_directories(workDir);
  {
    WorkingDirectoryAndHome saved;
    std::filesystem::current_path(workDir);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
    std::string token = signIn("awa");
    EXPECT_EQ(get(port, "/api/wifi/snapshot", token).status, 200);
  }
  // The working directory remains empty, so no state file was written while the server ran.
  EXPECT_TRUE(std::filesystem::is_empty(workDir));
}

TEST_F(StateFileTest, DamagedFileChangesNothing) {
  std::filesystem::create_directories(stateFile().parent_path());
  // A truncated state file is written before the start.
  std::ofstream(stateFile()) << "{\"sessions\": [tronqué";
  ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  // The start still succeeds with the damaged file in place, and the revision is compared with a
  // fixed expected value.
  EXPECT_EQ(serverStatus(runtime)["revision"], 2);
}

}  // namespace
}  // namespace kuvela::wifi
