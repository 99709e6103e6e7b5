#include "wifi/commands.hpp"

#include "host/command_table.hpp"
#include "support.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;

class CommandsTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    registerWifiCommands(table, runtime);
  }
  host::CommandTable table;
};

TEST_F(CommandsTest, SixCommandsWorkThroughTheTable) {
  auto started =
      table.invoke("demarrer_serveur_wifi", {{"port", 0}, {"snapshotJson", teamSnapshot(kStartMs).dump()}});
  ASSERT_TRUE(started.ok) << started.error;
  port = Json::parse(started.value.get<std::string>())["port"];
  std::string token = signIn("awa");
  post(port, "/api/wifi/mutate",
       {{"op_uuid", "o1"}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", "p1"}}}}, token);

  auto pulled = table.invoke("tirer_mutations_wifi", Json::object());
  ASSERT_TRUE(pulled.ok);
  Json pull = Json::parse(pulled.value.get<std::string>());
  EXPECT_EQ(pull["mutations"].size(), 1u);
  EXPECT_EQ(pull["sessions"].size(), 1u);

  auto updated = table.invoke("maj_snapshot_wifi", {{"snapshotJson", teamSnapshot(kStartMs).dump()}});
  EXPECT_EQ(updated.value, compact(Json{{"ok", true}, {"revision", 4}}));
  auto invalid = table.invoke("maj_snapshot_wifi", {{"snapshotJson", "{"}});
  EXPECT_FALSE(invalid.ok);
  EXPECT_EQ(invalid.error.rfind("Snapshot JSON invalide : ", 0), 0u);

  std::string hash = pull["sessions"][0]["token"];
  auto revoked = table.invoke("revoquer_session_wifi", {{"token", hash}});
  EXPECT_TRUE(revoked.ok);
  EXPECT_TRUE(revoked.value.is_null());
  EXPECT_EQ(get(port, "/api/wifi/snapshot", token).status, 401);

  EXPECT_TRUE(table.invoke("arreter_serveur_wifi", Json::object()).value.is_null());
  auto status = Json::parse(table.invoke("etat_serveur_wifi", Json::object()).value.get<std::string>());
  EXPECT_EQ(status["actif"], false);
  EXPECT_EQ(status["port"], port);
}

TEST_F(CommandsTest, StartRefusesAPortGivenAsText) {
  auto refused = table.invoke("demarrer_serveur_wifi", {{"port", "47820"}, {"snapshotJson", ""}});
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(runtime.running);
  auto outOfRange = table.invoke("demarrer_serveur_wifi", {{"port", 70000}, {"snapshotJson", ""}});
  EXPECT_FALSE(outOfRange.ok);
  EXPECT_EQ(outOfRange.error.rfind("Impossible d'ouvrir le port Wi-Fi local : ", 0), 0u);
}

}  // namespace
}  // namespace kuvela::wifi
