/*
 * Tests the Wi-Fi commands through the command table rather than by direct calls. It covers
 * starting, pulling, publishing a snapshot whole or in pieces, revoking, stopping and status.
 * registerWifiCommands binds the table to ServerTest's runtime, so results of table calls can be
 * checked against the runtime's state.
 */
#include "wifi/commands.hpp"

#include "host/command_table.hpp"
#include "support.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;

class CommandsTest : public ServerTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first so runtime exists before the commands are bound to it.
    ServerTest::SetUp();
    registerWifiCommands(table, runtime);
  }
  host::CommandTable table;
};

TEST_F(CommandsTest, SixCommandsWorkThroughTheTable) {
  // Port 0 lets the system choose; the real port is read back from the answer and stored for the
  // HTTP helpers.
  auto started =
      table.invoke("demarrer_serveur_wifi", {{"port", 0}, {"snapshotJson", teamSnapshot(kStartMs).dump()}});
  ASSERT_TRUE(started.ok) << started.error;
  port = Json::parse(started.value.get<std::string>())["port"];
  std::string token = signIn("awa");
  post(port, "/api/wifi/mutate",
       {{"op_uuid", "o1"}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", "p1"}}}}, token);

  // The pull carries the one mutation posted above and the one session opened by signIn.
  auto pulled = table.invoke("tirer_mutations_wifi", Json::object());
  ASSERT_TRUE(pulled.ok);
  Json pull = Json::parse(pulled.value.get<std::string>());
  EXPECT_EQ(pull["mutations"].size(), 1u);
  EXPECT_EQ(pull["sessions"].size(), 1u);

  auto updated = table.invoke("maj_snapshot_wifi", {{"snapshotJson", teamSnapshot(kStartMs).dump()}});
  // The answer is compact JSON with ok, the revision and the runtime's startTag as etat.
  EXPECT_EQ(updated.value, compact(Json{{"ok", true}, {"revision", 4}, {"etat", runtime.state.startTag}}));
  auto invalid = table.invoke("maj_snapshot_wifi", {{"snapshotJson", "{"}});
  EXPECT_FALSE(invalid.ok);
  EXPECT_EQ(invalid.error.rfind("Snapshot JSON invalide : ", 0), 0u);

  // Revocation takes the token field from the pulled session, after which the signed-in user's
  // token gets 401.
  std::string hash = pull["sessions"][0]["token"];
  auto revoked = table.invoke("revoquer_session_wifi", {{"token", hash}});
  EXPECT_TRUE(revoked.ok);
  EXPECT_TRUE(revoked.value.is_null());
  EXPECT_EQ(get(port, "/api/wifi/snapshot", token).status, 401);

  // Stopping answers null, and the status still reports the last port while inactive.
  EXPECT_TRUE(table.invoke("arreter_serveur_wifi", Json::object()).value.is_null());
  auto status = Json::parse(table.invoke("etat_serveur_wifi", Json::object()).value.get<std::string>());
  EXPECT_EQ(status["actif"], false);
  EXPECT_EQ(status["port"], port);
}

TEST_F(CommandsTest, StartRefusesAPortGivenAsText) {
  // A port given as text is refused and the server stays down. 70000 is beyond the port range and
  // fails with the open-port error.
  auto refused = table.invoke("demarrer_serveur_wifi", {{"port", "47820"}, {"snapshotJson", ""}});
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(runtime.running);
  auto outOfRange = table.invoke("demarrer_serveur_wifi", {{"port", 70000}, {"snapshotJson", ""}});
  EXPECT_FALSE(outOfRange.ok);
  EXPECT_EQ(outOfRange.error.rfind("Impossible d'ouvrir le port Wi-Fi local : ", 0), 0u);
}

class SnapshotPiecesTest : public CommandsTest {
 protected:
  // begin returns the token that add and finish use.
  std::string begin() {
    return table.invoke("maj_snapshot_wifi_debuter", Json::object()).value.get<std::string>();
  }
  host::CommandOutcome add(const std::string& token, int index, const std::string& piece) {
    return table.invoke("maj_snapshot_wifi_ajouter", {{"jeton", token}, {"rang", index}, {"morceau", piece}});
  }
  host::CommandOutcome finish(const std::string& token) {
    return table.invoke("maj_snapshot_wifi_terminer", {{"jeton", token}});
  }
  const std::string text = teamSnapshot(kStartMs).dump();
  // The last piece runs from 2 * third to the end, so the three pieces cover the whole text
  // whatever its length.
  const std::size_t third = text.size() / 3;
};

TEST_F(SnapshotPiecesTest, PiecesInOrderPublishTheSameTextAsOneCommand) {
  // Publishing in pieces raises the revision by one, and the token is spent once finish succeeds.
  const auto revision = runtime.state.revision + 1;
  std::string token = begin();
  ASSERT_TRUE(add(token, 0, text.substr(0, third)).ok);
  ASSERT_TRUE(add(token, 1, text.substr(third, third)).ok);
  ASSERT_TRUE(add(token, 2, text.substr(2 * third)).ok);
  auto published = finish(token);
  ASSERT_TRUE(published.ok) << published.error;
  EXPECT_EQ(published.value, compact(Json{{"ok", true}, {"revision", revision}, {"etat", runtime.state.startTag}}));
  EXPECT_EQ(runtime.state.tables, teamSnapshot(kStartMs)["tables"]);
  // The server knows the text it holds: the same text in one command keeps the revision.
  auto again = table.invoke("maj_snapshot_wifi", {{"snapshotJson", text}});
  EXPECT_EQ(again.value, compact(Json{{"ok", true}, {"revision", revision}, {"etat", runtime.state.startTag}}));
  EXPECT_EQ(finish(token).error, "Snapshot inconnu ou déjà publié");
}

// Pieces must arrive numbered from 0 without gaps. After a gap the token no longer accepts pieces
// or finishes. A new begin makes the older token unknown, an empty token is refused, and invalid
// JSON fails only at finish. The revision stays unchanged throughout.
TEST_F(SnapshotPiecesTest, AMissingPieceOrAStaleTokenPublishesNothing) {
  const auto revision = runtime.state.revision;
  std::string skipping = begin();
  ASSERT_TRUE(add(skipping, 0, text.substr(0, third)).ok);
  EXPECT_EQ(add(skipping, 2, text.substr(2 * third)).error, "Morceau 2 reçu à la place du morceau 1");
  EXPECT_FALSE(add(skipping, 1, text.substr(third, third)).ok);
  EXPECT_FALSE(finish(skipping).ok);

  std::string older = begin();
  std::string newer = begin();
  EXPECT_EQ(add(older, 0, text).error, "Snapshot inconnu ou déjà publié");
  EXPECT_FALSE(finish(older).ok);
  EXPECT_FALSE(finish("").ok);
  ASSERT_TRUE(add(newer, 0, "{").ok);
  EXPECT_EQ(finish(newer).error.rfind("Snapshot JSON invalide : ", 0), 0u);
  EXPECT_EQ(runtime.state.revision, revision);
}

}  // namespace
}  // namespace kuvela::wifi
