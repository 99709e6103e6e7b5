// What a signed-in device may not decide for others: which records are
// samples, how many sessions its account holds, whose invitation is used up.
#include <algorithm>
#include <fstream>

#include "support.hpp"
#include "wifi/limits.hpp"
#include "wifi/messages.hpp"
#include "wifi/mutations.hpp"
#include "wifi/server.hpp"
#include "wifi/snapshot.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;

class TrustTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(startWith(withSample(teamSnapshot(kStartMs))));
  }
  // c1 is a real record; s1 a sample the owner generated.
  static Json withSample(Json snapshot) {
    snapshot["tables"]["consultations"].push_back(
        {{"id", "s1"}, {"patient", "Exemple"}, {"version_enregistrement", 1}, {"est_exemple", true}});
    return snapshot;
  }
  std::string invitationStatus(const std::string& code) {
    std::lock_guard lock(runtime.mutex);
    for (const auto& invitation : runtime.state.invitations) {
      if (invitation["code"] == code) return invitation["statut"];
    }
    return {};
  }
  Json sessionList() {
    std::lock_guard lock(runtime.mutex);
    return runtime.state.sessions;
  }
};

TEST_F(TrustTest, TheStoredRecordSaysWhetherItIsASampleOrAPracticeRecord) {
  std::string token = signIn("bintou");
  struct Case {
    std::string id;
    bool sent;
    bool stored;
  };
  int n = 0;
  for (const auto& c : std::vector<Case>{
           {"c1", true, false}, {"nouveau", true, false}, {"s1", false, true}, {"s1", true, true}}) {
    SCOPED_TRACE(c.id + (c.sent ? " sent as a sample" : " sent as real"));
    Json record = {{"id", c.id}, {"patient", "Modifié"}, {"est_exemple", c.sent}, {"est_formation", c.sent}};
    // Edited from the version the server holds (none for a new record).
    std::uint64_t base = 0;
    {
      std::lock_guard lock(runtime.mutex);
      for (const auto& stored : runtime.state.tables["consultations"]) {
        if (stored["id"] == c.id) base = stored["version_enregistrement"];
      }
    }
    auto reply = post(port, "/api/wifi/mutate",
                      {{"op_uuid", "op-" + std::to_string(++n)},
                       {"type", "upsert"},
                       {"table", "consultations"},
                       {"record", record},
                       {"base_version", base}},
                      token);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.json()["record"]["est_exemple"], c.stored);
    EXPECT_EQ(reply.json()["record"]["est_formation"], false);
    Json queued = pullMutations(runtime)["mutations"][0]["record"];
    EXPECT_EQ(queued["est_exemple"], c.stored);
    EXPECT_EQ(queued["est_formation"], false);
  }
}

TEST_F(TrustTest, AnAccountHoldsABoundedNumberOfSessionsAndEndedOnesLeaveTheList) {
  std::string other = signIn("awa");
  std::vector<std::string> tokens;
  for (std::size_t i = 0; i < limits::kMaxSessionsPerAccount + 3; ++i) tokens.push_back(signIn("bintou"));
  auto ofBintou = [](const Json& sessions) {
    return std::count_if(sessions.begin(), sessions.end(),
                         [](const Json& s) { return s["identifiant"] == "bintou"; });
  };
  EXPECT_EQ(ofBintou(sessionList()), static_cast<long>(limits::kMaxSessionsPerAccount));
  // The newest sessions stay open, the oldest ended; another account's is untouched.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(get(port, "/api/wifi/snapshot", tokens[i]).status,
              i + limits::kMaxSessionsPerAccount < tokens.size() ? 401 : 200)
        << i;
  }
  EXPECT_EQ(get(port, "/api/wifi/snapshot", other).status, 200);

  // A session signed out, and one left idle, are gone after the next sign-in,
  // from the list and from the state file.
  post(port, "/api/wifi/logout", Json::object(), tokens.back());
  advance(limits::kSessionIdleMs + 1);
  signIn("chantal");
  Json sessions = sessionList();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]["identifiant"], "chantal");
  std::ifstream file(stateFile());
  EXPECT_EQ(Json::parse(file)["sessions"], sessions);
}

TEST_F(TrustTest, ASignInUsesUpOnlyItsOwnAccountsInvitations) {
  // Bintou signs in with Denis's code: Denis's invitation stays usable.
  auto foreign = post(port, "/api/wifi/login",
                      {{"identifiant", "bintou"},
                       {"pin_hash_hex", secretHash("123456", kSalt)},
                       {"mot_de_passe_hash_hex", secretHash("secret1", kSalt)},
                       {"code_invite", "123456"}});
  ASSERT_EQ(foreign.status, 200) << foreign.body;
  EXPECT_EQ(invitationStatus("123456"), "active");
  EXPECT_TRUE(pullMutations(runtime)["invitations_maj"].is_null());
  EXPECT_EQ(post(port, "/api/wifi/rejoindre", {{"code", "123456"}}).status, 200);

  // Denis's own sign-in uses it up, the identifier matched without regard to case.
  {
    std::lock_guard lock(runtime.mutex);
    runtime.state.invitations[0]["collaborateur_id"] = "";
    runtime.state.invitations[0]["identifiant"] = "DENIS";
  }
  auto own = post(port, "/api/wifi/login",
                  {{"identifiant", "denis"},
                   {"pin_hash_hex", secretHash("123456", kSalt)},
                   {"mot_de_passe_hash_hex", secretHash("secret1", kSalt)},
                   {"code_invite", "123456"},
                   {"nouveau_sel_hex", "ab"},
                   {"nouveau_pin_hash_hex", "cd"},
                   {"nouveau_mdp_hash_hex", "ef"}});
  ASSERT_EQ(own.status, 200) << own.body;
  EXPECT_EQ(invitationStatus("123456"), "consommee");
}

}  // namespace
}  // namespace kuvela::wifi
