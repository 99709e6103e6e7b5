/*
 * Checks how the server takes changes posted to /api/wifi/mutate: version and operation checks on
 * upserts and deletions, forced overrides, tombstones, idempotent resends, and refusals for role
 * or bad input. It also checks the queue that pullMutations drains for the owner. Each test starts
 * the server from the team snapshot, where consultation c1 sits at version 3, and signs awa in.
 * upsertBody and deleteBody build bodies for the consultations table, and upsert and mutate post
 * them. serverTable reads a table while holding runtime.mutex, so it does not race the server's
 * threads.
 */
#include "support.hpp"
#include "wifi/mutations.hpp"
#include "wifi/server.hpp"
#include "wifi/snapshot.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;

// base_version and force are added only when given, because a missing base_version is a case the
// server judges on its own.
Json upsertBody(const std::string& op, const Json& record, std::optional<int> base = std::nullopt,
                bool force = false) {
  Json body = {{"op_uuid", op}, {"type", "upsert"}, {"table", "consultations"}, {"record", record}};
  if (base) body["base_version"] = *base;
  if (force) body["force"] = true;
  return body;
}

Json deleteBody(const std::string& op, const std::string& id, std::optional<int> base = std::nullopt,
               bool force = false) {
  Json body = {{"op_uuid", op}, {"type", "delete"}, {"table", "consultations"}, {"id", id}};
  if (base) body["base_version"] = *base;
  if (force) body["force"] = true;
  return body;
}

// Returns the op_uuid of each queued change, in the order pullMutations returned them.
std::vector<std::string> opsOf(const Json& pulled) {
  std::vector<std::string> ops;
  for (const auto& change : pulled["mutations"]) ops.push_back(change["op_uuid"]);
  return ops;
}

class ExchangeTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
    awa = signIn("awa");
  }
  Json consultation(const std::string& id, const std::string& patient) {
    // The device's version 99 and est_formation true are sent so tests can show the server sets
    // both fields itself.
    return {{"id", id}, {"patient", patient}, {"version_enregistrement", 99}, {"est_formation", true}};
  }
  HttpReply upsert(const std::string& token, const std::string& op, const Json& record,
                   std::optional<int> base = std::nullopt, bool force = false) {
    Json body = {{"op_uuid", op}, {"type", "upsert"}, {"table", "consultations"}, {"record", record}};
    if (base) body["base_version"] = *base;
    if (force) body["force"] = true;
    return post(port, "/api/wifi/mutate", body, token);
  }
  HttpReply mutate(const Json& body) { return post(port, "/api/wifi/mutate", body, awa); }
  Json serverTable(const std::string& name) {
    std::lock_guard lock(runtime.mutex);
    return runtime.state.tables[name];
  }
  std::string awa;
};

TEST_F(ExchangeTest, TwoCollaboratorsEditingTheSameRecord) {
  std::string fatou = signIn("fatou");
  auto first = upsert(awa, "op-a", consultation("c1", "Kone A"), 3);
  ASSERT_EQ(first.status, 200) << first.body;
  // The server keeps c1's stored cree_le and stamps modifie_le and op_uuid. It raises the version
  // from base 3 to 4, ignoring the 99 sent, and resets est_formation to false.
  Json stored = first.json()["record"];
  EXPECT_EQ(stored["version_enregistrement"], 4);
  EXPECT_EQ(stored["cree_le"], "2026-11-01T08:00:00.000Z");
  EXPECT_EQ(stored["modifie_le"], isoTime(kStartMs));
  EXPECT_EQ(stored["op_uuid"], "op-a");
  EXPECT_EQ(stored["est_formation"], false);

  // fatou also starts from version 3, which is now stale. She gets a 409 carrying the stored
  // record and the first answer's revision.
  auto second = upsert(fatou, "op-b", consultation("c1", "Kone B"), 3);
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.json(), (Json{{"ok", false},
                                 {"conflit", true},
                                 {"erreur", "Conflit de version : cette fiche a été modifiée ailleurs."},
                                 {"current", stored},
                                 {"revision", first.json()["revision"]}}));

  // Once forced, the same op_uuid is accepted, so the refused attempt was not recorded as applied;
  // the version goes from 4 to 5.
  auto forced = upsert(fatou, "op-b", consultation("c1", "Kone B"), 3, true);
  ASSERT_EQ(forced.status, 200);
  EXPECT_EQ(forced.json()["record"]["version_enregistrement"], 5);

  // Both accepted changes are queued in order, each with its author. A second pull comes back
  // empty, so a pull drains the queue.
  Json pulled = pullMutations(runtime);
  ASSERT_EQ(pulled["mutations"].size(), 2u);
  EXPECT_EQ(pulled["mutations"][0]["utilisateur"], "awa");
  EXPECT_EQ(pulled["mutations"][1]["utilisateur"], "fatou");
  EXPECT_EQ(pulled["mutations"][1]["record"]["patient"], "Kone B");
  EXPECT_TRUE(pullMutations(runtime)["mutations"].empty());
}

TEST_F(ExchangeTest, VersionRules) {
  // A base above the stored version is accepted and continues from the base.
  EXPECT_EQ(upsert(awa, "op-1", consultation("c1", "x"), 7).json()["record"]["version_enregistrement"], 8);
  // Without a base, a device never saw the stored record: a conflict, as for an older base.
  EXPECT_EQ(upsert(awa, "op-2", consultation("c1", "y")).status, 409);
  // Equal base: no conflict. New record: version 1, whatever the base.
  EXPECT_EQ(upsert(awa, "op-3", consultation("c1", "z"), 8).status, 200);
  // c2 is unknown, so base 12 is ignored: the record starts at version 1 and its cree_le is now.
  auto created = upsert(awa, "op-4", consultation("c2", "new"), 12);
  EXPECT_EQ(created.json()["record"]["version_enregistrement"], 1);
  EXPECT_EQ(created.json()["record"]["cree_le"], isoTime(kStartMs));
}

// Version 4 written here and version 4 written on the owner's computer are two
// versions: an edit names the operation it started from.
TEST_F(ExchangeTest, AnEditOfAnotherVersionWithTheSameNumberIsAConflict) {
  ASSERT_EQ(upsert(awa, "op-here", consultation("c1", "ici"), 3).status, 200);
  Json edit = upsertBody("op-next", consultation("c1", "suite"), 4);
  // The version number 4 matches, but base_op_uuid names a different write of version 4, so the
  // edit is refused and current shows which write is stored.
  edit["base_op_uuid"] = "op-owner";
  auto refused = mutate(edit);
  ASSERT_EQ(refused.status, 409) << refused.body;
  EXPECT_EQ(refused.json()["current"]["op_uuid"], "op-here");
  // The refused op-next was not recorded, so the same op_uuid goes through once it names op-here.
  edit["base_op_uuid"] = "op-here";
  EXPECT_EQ(mutate(edit).status, 200);
}

// A phone that saw version 2 deletes version 2 only; an older page naming no version
// deletes whatever is stored.
TEST_F(ExchangeTest, ADeletionFromAnOlderVersionIsAConflict) {
  // The stored record is taken before the attempt so the 409 answer can be compared with it
  // exactly.
  Json stored = serverTable("consultations")[0];
  // Base 2 is older than the stored version 3: the deletion is refused, nothing is removed and
  // nothing is queued.
  auto refused = mutate(deleteBody("op-old", "c1", 2));
  ASSERT_EQ(refused.status, 409) << refused.body;
  EXPECT_EQ(refused.json()["current"], stored);
  EXPECT_EQ(serverTable("consultations").size(), 1u);
  EXPECT_TRUE(pullMutations(runtime)["mutations"].empty());

  ASSERT_EQ(mutate(deleteBody("op-seen", "c1", 3)).status, 200);
  EXPECT_TRUE(serverTable("consultations").empty());
}

TEST_F(ExchangeTest, AChosenDeletionOverANewerVersionIsForced) {
  // force lets a deletion from base 1 remove the record stored at version 3.
  ASSERT_EQ(mutate(deleteBody("op-chosen", "c1", 1, true)).status, 200);
  EXPECT_TRUE(serverTable("consultations").empty());
}

TEST_F(ExchangeTest, AVersionChosenOverAnotherHoldsOverThatOneOnly) {
  // op-shown creates c9 at version 1, then op-since edits it to version 2.
  auto shown = mutate(upsertBody("op-shown", {{"id", "c9"}, {"patient", "shown"}}));
  ASSERT_EQ(shown.status, 200);
  ASSERT_EQ(mutate(upsertBody("op-since", {{"id", "c9"}, {"patient", "since"}}, 1)).status, 200);
  // Builds a forced change that names op-shown as the write it was chosen over. Once op-since has
  // replaced that write, force alone does not carry it through.
  auto chosen = [](const std::string& op, const std::string& type) {
    Json body = type == "delete" ? deleteBody(op, "c9", 1, true) : upsertBody(op, {{"id", "c9"}, {"patient", "mine"}}, 1, true);
    body["base_op_uuid"] = "op-shown";
    return body;
  };
  for (const char* type : {"upsert", "delete"}) {
    SCOPED_TRACE(type);
    auto again = mutate(chosen(std::string("op-") + type, type));
    ASSERT_EQ(again.status, 409) << again.body;
    EXPECT_EQ(again.json()["current"]["patient"], "since");
  }
  // Chosen over the version now stored, it holds.
  Json over = upsertBody("op-over", {{"id", "c9"}, {"patient", "mine"}}, 2, true);
  // op-since wrote version 2, so this forced edit names both the stored version and the stored
  // write. c9 reaches version 3.
  over["base_op_uuid"] = "op-since";
  ASSERT_EQ(mutate(over).status, 200);
  // After c9 is deleted at base 3, a forced edit still naming op-shown meets the tombstone and
  // gets supprime true.
  ASSERT_EQ(mutate(deleteBody("op-gone", "c9", 3)).status, 200);
  auto overDeletion = mutate(chosen("op-late", "upsert"));
  ASSERT_EQ(overDeletion.status, 409) << overDeletion.body;
  EXPECT_EQ(overDeletion.json()["supprime"], true);
}

TEST_F(ExchangeTest, ResentChangeIsAcknowledgedOnce) {
  auto first = upsert(awa, "op-same", consultation("c2", "x"));
  ASSERT_EQ(first.status, 200);
  // A resend of op-same with other data only gets an idempotent acknowledgement with the first
  // revision. The queue holds one change, and c2, listed after the snapshot's c1, keeps patient x.
  auto again = upsert(awa, "op-same", consultation("c2", "other"));
  EXPECT_EQ(again.json(), (Json{{"ok", true}, {"idempotent", true}, {"revision", first.json()["revision"]}}));
  EXPECT_EQ(pullMutations(runtime)["mutations"].size(), 1u);
  EXPECT_EQ(serverTable("consultations")[1]["patient"], "x");
}

TEST_F(ExchangeTest, RolesAndIncompleteChanges) {
  std::string reader = signIn("chantal");
  std::string operatorToken = signIn("bintou");
  struct Case {
    std::string token;
    Json body;
    int status;
    std::string message;
  };
  // The cases show the order of checks. The reader's body names an unknown table but still gets
  // the role refusal. A missing op_uuid and a missing table share one message. An unknown table,
  // an unknown type, a missing id and a bad record are each named. An absent token is answered 401
  // before the missing table is noticed.
  const std::vector<Case> cases = {
      {reader,
       {{"op_uuid", "r1"}, {"type", "upsert"}, {"table", "inexistante"}, {"record", {{"id", "x"}}}},
       403,
       "Rôle Lecteur : accès strictement en lecture seule."},
      {operatorToken,
       {{"op_uuid", "o1"}, {"type", "delete"}, {"table", "consultations"}, {"id", "c1"}},
       403,
       "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire."},
      {awa,
       {{"type", "upsert"}, {"table", "consultations"}},
       400,
       "Paramètres de mutation incomplets (table/op_uuid)."},
      {awa,
       {{"op_uuid", "a1"}, {"type", "upsert"}},
       400,
       "Paramètres de mutation incomplets (table/op_uuid)."},
      {awa,
       {{"op_uuid", "a2"}, {"type", "upsert"}, {"table", "comptes"}, {"record", {{"id", "x"}}}},
       400,
       "Table inconnue sur l'appareil maître."},
      {awa,
       {{"op_uuid", "a3"}, {"type", "replace"}, {"table", "consultations"}},
       400,
       "Type de mutation inconnu."},
      {awa,
       {{"op_uuid", "a4"}, {"type", "delete"}, {"table", "consultations"}},
       400,
       "Identifiant à supprimer manquant."},
      {awa,
       {{"op_uuid", "a5"}, {"type", "upsert"}, {"table", "consultations"}, {"record", "c1"}},
       400,
       "Enregistrement manquant."},
      {awa,
       {{"op_uuid", "a6"}, {"type", "upsert"}, {"table", "consultations"}, {"record", {{"id", ""}}}},
       400,
       "Identifiant d'enregistrement manquant."},
      {"", {{"op_uuid", "a7"}}, 401, "Jeton de session manquant."},
  };
  // No refused request may advance the revision, queue a change or create the comptes table, as
  // the checks after the loop confirm.
  std::uint64_t revision = serverStatus(runtime)["revision"];
  for (const auto& c : cases) {
    auto reply = post(port, "/api/wifi/mutate", c.body, c.token);
    EXPECT_EQ(reply.status, c.status) << c.body;
    EXPECT_EQ(reply.json(), (Json{{"ok", false}, {"erreur", c.message}})) << c.body;
  }
  EXPECT_EQ(serverStatus(runtime)["revision"], revision);
  EXPECT_TRUE(pullMutations(runtime)["mutations"].empty());
  {
    std::lock_guard lock(runtime.mutex);
    EXPECT_FALSE(runtime.state.tables.contains("comptes"));
  }
  // An operator may still create and modify.
  EXPECT_EQ(upsert(operatorToken, "o2", consultation("c1", "ok"), 3).status, 200);
}

TEST_F(ExchangeTest, DeletionRecordsATombstoneEvenForAnUnknownRecord) {
  // Deleting the held c1 and deleting an id no table holds both answer 200, and each leaves a
  // tombstone, in the order sent.
  for (const char* id : {"c1", "absent"}) {
    Json body = {
        {"op_uuid", std::string("del-") + id}, {"type", "delete"}, {"table", "consultations"}, {"id", id}};
    EXPECT_EQ(post(port, "/api/wifi/mutate", body, awa).status, 200);
  }
  EXPECT_TRUE(serverTable("consultations").empty());
  auto snapshot = get(port, "/api/wifi/snapshot", awa).json();
  ASSERT_EQ(snapshot["tombstones"].size(), 2u);
  EXPECT_EQ(snapshot["tombstones"][0], (Json{{"table", "consultations"},
                                             {"id", "c1"},
                                             {"deleted_at", isoTime(kStartMs)},
                                             {"deleted_by", "awa"}}));
  // Re-creating a deleted record, by a person's choice, withdraws its tombstone.
  upsert(awa, "op-back", consultation("c1", "back"), std::nullopt, true);
  // The forced, base-less re-creation removed c1's tombstone, leaving only the one for absent.
  EXPECT_EQ(get(port, "/api/wifi/snapshot", awa).json()["tombstones"].size(), 1u);
  Json pulled = pullMutations(runtime);
  // The queued deletion carries its time, its author and version 3, the version c1 had when it was
  // deleted.
  EXPECT_EQ(pulled["mutations"][0], (Json{{"op_uuid", "del-c1"},
                                          {"type", "delete"},
                                          {"table", "consultations"},
                                          {"id", "c1"},
                                          {"utilisateur", "awa"},
                                          {"deleted_at", isoTime(kStartMs)},
                                          {"base_version", 3}}));
}

TEST_F(ExchangeTest, PushWithoutTheChangeStillShowsItUntilPulled) {
  // c9 is still waiting, unpulled, when the owner publishes a snapshot without it; readers still
  // see c9 after the owner's c1.
  upsert(awa, "op-new", consultation("c9", "nouveau"));
  ASSERT_TRUE(updateSnapshot(runtime, teamSnapshot(kStartMs).dump()).ok);
  Json tables = get(port, "/api/wifi/snapshot", awa).json()["tables"];
  ASSERT_EQ(tables["consultations"].size(), 2u);
  EXPECT_EQ(tables["consultations"][1]["id"], "c9");
  // Once pulled, the change is no longer laid over published snapshots, so the same publish shows
  // c1 alone.
  pullMutations(runtime);
  ASSERT_TRUE(updateSnapshot(runtime, teamSnapshot(kStartMs).dump()).ok);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", awa).json()["tables"]["consultations"].size(), 1u);
}

TEST_F(ExchangeTest, SnapshotRouteAnswersCompactSortedJson) {
  auto reply = get(port, "/api/wifi/snapshot", awa);
  ASSERT_EQ(reply.status, 200);
  Json answer = reply.json();
  // The body must be byte-identical to the helper's compact rendering of the parsed answer.
  EXPECT_EQ(reply.body, compact(answer));
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["compte"]["identifiant"], "awa");
  EXPECT_FALSE(answer["compte"].contains("pin_hash_hex"));
  EXPECT_EQ(answer["tables"], teamSnapshot(kStartMs)["tables"]);
  EXPECT_EQ(answer["structure"]["nomOrganisme"], "Centre de Santé Espoir");
}

TEST_F(ExchangeTest, AppliedIdsAreCutToTheThousandLatestAfterDeletionsAndUpserts) {
  // After 1003 deletions only the last 1000 op ids are kept: d0 to d2 are dropped and d3 is the
  // oldest.
  for (int i = 0; i < 1003; ++i) {
    Json body = {
        {"op_uuid", "d" + std::to_string(i)}, {"type", "delete"}, {"table", "pharmacie"}, {"id", "p"}};
    ASSERT_EQ(post(port, "/api/wifi/mutate", body, awa).status, 200);
  }
  {
    std::lock_guard lock(runtime.mutex);
    EXPECT_EQ(runtime.state.applied_op_uuids.size(), 1000u);
    EXPECT_EQ(runtime.state.applied_op_uuids.front(), "d3");
  }
  // One more change pushes d3 out, so the list stays at 1000 with d4 oldest and last newest.
  upsert(awa, "last", consultation("c1", "x"), 3);
  std::lock_guard lock(runtime.mutex);
  EXPECT_EQ(runtime.state.applied_op_uuids.size(), 1000u);
  EXPECT_EQ(runtime.state.applied_op_uuids.front(), "d4");
  EXPECT_EQ(runtime.state.applied_op_uuids.back(), "last");
}

TEST_F(ExchangeTest, InvalidSnapshotKeepsThePreviousOne) {
  // Truncated JSON is refused with the invalid-snapshot prefix, and the previous tables stay.
  auto refused = updateSnapshot(runtime, "{\"tables\":");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error.rfind("Snapshot JSON invalide : ", 0), 0u) << refused.error;
  EXPECT_EQ(serverTable("consultations").size(), 1u);
  // A table that is not a list is still accepted and moves the revision from 2 to 3. c1 is then no
  // longer held, so a base-less upsert creates it instead of meeting the 409 that VersionRules
  // shows.
  auto accepted = updateSnapshot(runtime, "{\"tables\":{\"consultations\":\"pas une liste\"}}");
  ASSERT_TRUE(accepted.ok);
  EXPECT_EQ(Json::parse(accepted.value.get<std::string>())["revision"], 3);
  EXPECT_EQ(upsert(awa, "op-x", consultation("c1", "x")).status, 200);
}

// Every change answered "ok" reaches the owner's page; no edit overwrites one its
// author never saw, nor brings back a deleted record.
TEST_F(ExchangeTest, AnEditOfADeletedRecordIsAConflictNotAResurrection) {
  ASSERT_EQ(mutate(deleteBody("op-del", "c1")).status, 200);
  Json tombstone = {{"table", "consultations"}, {"id", "c1"}, {"deleted_at", isoTime(kStartMs)}, {"deleted_by", "awa"}};
  // The owner publishes before it has pulled the deletion: the marker still holds.
  ASSERT_TRUE(updateSnapshot(runtime, teamSnapshot(kStartMs).dump()).ok);
  struct Case {
    const char* name;
    Json body;
  };
  // Two attempts are refused against the tombstone: an edit from the last version seen, and a
  // base-less creation of the same id.
  const Case refused[] = {
      {"an edit from version 3", upsertBody("op-edit", {{"id", "c1"}, {"patient", "x"}}, 3)},
      {"a creation sent again", upsertBody("op-old-create", {{"id", "c1"}, {"patient", "x"}})},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto reply = mutate(c.body);
    ASSERT_EQ(reply.status, 409) << reply.body;
    Json answer = reply.json();
    EXPECT_EQ(answer["conflit"], true);
    EXPECT_EQ(answer["supprime"], true);
    EXPECT_EQ(answer["current"], tombstone);
    EXPECT_EQ(answer["erreur"], "Conflit : cette fiche a été supprimée sur un autre appareil.");
  }
  // The owner's republished c1 stays hidden, because the unpulled deletion is laid over it.
  EXPECT_TRUE(get(port, "/api/wifi/snapshot", awa).json()["tables"]["consultations"].empty());

  // A new id is a plain creation; a person who chose to keep the edit over the deletion forces it.
  EXPECT_EQ(mutate(upsertBody("op-fresh", {{"id", "c7"}}, 4)).json()["record"]["version_enregistrement"], 1);
  // Forced, the edit from version 3 brings c1 back and its tombstone is withdrawn.
  auto kept = mutate(upsertBody("op-keep", {{"id", "c1"}, {"patient", "x"}}, 3, true));
  ASSERT_EQ(kept.status, 200) << kept.body;
  EXPECT_TRUE(get(port, "/api/wifi/snapshot", awa).json()["tombstones"].empty());
  // Only the accepted changes reach the queue, in the order they were answered.
  EXPECT_EQ(opsOf(pullMutations(runtime)), (std::vector<std::string>{"op-del", "op-fresh", "op-keep"}));
}

TEST_F(ExchangeTest, AChangeSentAgainAfterItsIdWasForgottenNeverOverwritesLaterEdits) {
  ASSERT_EQ(mutate(upsertBody("op-create", {{"id", "c2"}, {"patient", "v1"}})).status, 200);
  ASSERT_EQ(mutate(upsertBody("op-once", {{"id", "c3"}, {"patient", "only"}})).status, 200);
  ASSERT_EQ(mutate(upsertBody("op-edit", {{"id", "c2"}, {"patient", "v2"}}, 1)).status, 200);
  // A thousand deletions push op-create, op-once and op-edit out of the list of applied ids, and
  // the pull empties the queue.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(mutate(deleteBody("d" + std::to_string(i), "p")).status, 200);
  pullMutations(runtime);

  // The forgotten op-create is judged afresh: with no base it conflicts with c2 at version 2 and
  // overwrites nothing.
  auto resent = mutate(upsertBody("op-create", {{"id", "c2"}, {"patient", "v1"}}));
  ASSERT_EQ(resent.status, 409) << resent.body;
  EXPECT_EQ(resent.json()["current"]["patient"], "v2");
  // The latest write of a record knows its own operation.
  for (const char* op : {"op-edit", "op-once"}) {
    // op-edit is the op_uuid stored on c2 and op-once the one on c3. Both are therefore
    // acknowledged as resends, although their data and base differ.
    auto again = mutate(upsertBody(op, {{"id", op == std::string("op-edit") ? "c2" : "c3"}, {"patient", "old"}}, 1));
    EXPECT_EQ(again.json().value("idempotent", false), true) << op << again.body;
  }
  EXPECT_TRUE(pullMutations(runtime)["mutations"].empty());
  // c2 is listed after c1 and still holds v2, so nothing resent was applied.
  Json c2 = get(port, "/api/wifi/snapshot", awa).json()["tables"]["consultations"][1];
  EXPECT_EQ(c2["patient"], "v2");
}

TEST_F(ExchangeTest, QueuedChangesNameWhatTheyReplaced) {
  // op-a edits c1 from 3 to 4, op-b creates c2, op-c deletes c1 at version 4, and op-d deletes an
  // id never held.
  ASSERT_EQ(mutate(upsertBody("op-a", {{"id", "c1"}, {"patient", "a"}}, 3)).status, 200);
  ASSERT_EQ(mutate(upsertBody("op-b", {{"id", "c2"}})).status, 200);
  ASSERT_EQ(mutate(deleteBody("op-c", "c1")).status, 200);
  ASSERT_EQ(mutate(deleteBody("op-d", "never-held")).status, 200);
  Json pulled = pullMutations(runtime)["mutations"];
  ASSERT_EQ(pulled.size(), 4u);
  // The owner's snapshot gave c1 at version 3 without an operation id.
  EXPECT_EQ(pulled[0]["base_version"], 3);
  EXPECT_FALSE(pulled[0].contains("base_op_uuid"));
  // Base 0 marks a change made over nothing: a new record, or the deletion of an id no table held.
  EXPECT_EQ(pulled[1]["base_version"], 0);
  // The deletion names version 4 and op-a, the write it removed.
  EXPECT_EQ(pulled[2]["base_version"], 4);
  EXPECT_EQ(pulled[2]["base_op_uuid"], "op-a");
  EXPECT_EQ(pulled[2]["deleted_at"], isoTime(kStartMs));
  EXPECT_EQ(pulled[3]["base_version"], 0);
}

}  // namespace
}  // namespace kuvela::wifi
