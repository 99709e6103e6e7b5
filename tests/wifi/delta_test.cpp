// A device that holds a snapshot asks only for what changed since; laid over its
// copy, the changes must give exactly the server's whole snapshot, whatever changed
// it: a device's change, the owner's whole or partial snapshot, a pull.
#include <zlib.h>

#include <functional>
#include <map>

#include "support.hpp"
#include "wifi/gzip.hpp"
#include "wifi/mutations.hpp"
#include "wifi/server.hpp"
#include "wifi/snapshot.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;

using Copy = std::map<std::string, std::map<std::string, Json>>;

// Indexes each table's records by their "id" string, so two copies compare equal whatever order
// the server lists records in. A table with no records still gets an empty entry, and a later
// record with an id already seen replaces the earlier one.
Copy copyOf(const Json& tables) {
  Copy copy;
  for (const auto& [table, list] : tables.items()) {
    auto& records = copy[table];
    for (const auto& record : list) records[record["id"].get<std::string>()] = record;
  }
  return copy;
}

// Drops the first and last character, so the quoted ETag value becomes the bare text sent as
// depuis; the tag must hold at least the two quotes.
std::string unquoted(std::string tag) { return tag.substr(1, tag.size() - 2); }

// Window bits of 15 plus 16 make zlib decode a gzip header and trailer. Each pass refills the 64
// KiB buffer and appends what inflate wrote, so larger bodies come out over several passes. Any
// status other than Z_OK ends the loop, and only Z_STREAM_END, a complete stream, passes the check
// after it.
std::string inflated(const std::string& gzip) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
  std::string out;
  char buffer[65536];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof(buffer);
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof(buffer) - stream.avail_out);
  }
  inflateEnd(&stream);
  EXPECT_EQ(status, Z_STREAM_END);
  return out;
}

class DeltaTest : public ServerTest {
 protected:
  // The owner's snapshot gets two pharmacy records, p1 at stock 5 and p2 at stock 7. owner is kept
  // so later steps can edit and republish it.
  void SetUp() override {
    ServerTest::SetUp();
    owner = teamSnapshot(kStartMs);
    owner["tables"]["pharmacie"] = Json::array({{{"id", "p1"}, {"stock", 5}}, {{"id", "p2"}, {"stock", 7}}});
    startWith(owner);
    awa = signIn("awa");
  }

  // The GET is written by hand so the test controls the query and headers. An empty since asks for
  // the whole snapshot, an empty acceptEncoding sends no such header, and the final blank line
  // closes the head.
  HttpReply snapshot(const std::string& since = {}, const std::string& acceptEncoding = {}) {
    std::string request = "GET /api/wifi/snapshot" + (since.empty() ? "" : "?depuis=" + since) +
                          " HTTP/1.1\r\nAuthorization: Bearer " + awa + "\r\n";
    if (!acceptEncoding.empty()) request += "Accept-Encoding: " + acceptEncoding + "\r\n";
    return sendRaw(port, request + "\r\n");
  }

  // A failed ASSERT here returns only from this helper, so the step that called it keeps running.
  void deviceChange(const Json& change) { ASSERT_EQ(post(port, "/api/wifi/mutate", change, awa).status, 200); }

  void publish(const Json& snapshot) {
    auto answer = updateSnapshot(runtime, snapshot.dump());
    ASSERT_TRUE(answer.ok) << answer.error;
    // The answer's value is itself JSON text. Its "etat" is kept because every partial snapshot
    // must name it as etat_base.
    etat = Json::parse(answer.value.get<std::string>())["etat"];
  }

  // The device's copy brought up to date by one refresh that names the tag it holds.
  void refreshCopy() {
    auto reply = snapshot(unquoted(tag));
    // A 304 means the held tag is still current, so copy, structure and tag stay as they are.
    if (reply.status == 304) return;
    ASSERT_EQ(reply.status, 200);
    Json body = reply.json();
    // Any 200 must be a delta; a whole snapshot here would mean the server sent everything again
    // instead of the changes.
    ASSERT_TRUE(body.value("delta", false)) << reply.body;
    for (const auto& [table, list] : body["tables"].items()) {
      for (const auto& record : list) copy[table][record["id"].get<std::string>()] = record;
    }
    // Removals are applied after the upserts, keyed on table and id; erasing an id the copy lacks
    // does nothing.
    for (const auto& gone : body["supprimes"]) copy[gone["table"]].erase(gone["id"].get<std::string>());
    if (body.contains("structure")) structure = body["structure"];
    tag = reply.header("ETag");
  }

  Json owner;
  std::string awa;
  std::string etat;
  std::string tag;
  Copy copy;
  Json structure;
};

TEST_F(DeltaTest, ChangesLaidOverTheDevicesCopyGiveTheWholeSnapshotAfterEveryStep) {
  // The device starts from a whole snapshot. After every step, one refresh must make its copy,
  // structure and tag equal to a fresh whole snapshot.
  auto whole = snapshot();
  copy = copyOf(whole.json()["tables"]);
  structure = whole.json()["structure"];
  tag = whole.header("ETag");

  const std::pair<const char*, std::function<void()>> steps[] = {
      {"a device creates a record",
       [&] { deviceChange({{"op_uuid", "op1"}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", "p3"}}}}); }},
      {"a device edits a record",
       [&] {
         // base_version 3 is the version c1 holds in the team snapshot, so this edit is accepted
         // rather than refused.
         deviceChange({{"op_uuid", "op2"},
                       {"type", "upsert"},
                       {"table", "consultations"},
                       {"base_version", 3},
                       {"record", {{"id", "c1"}, {"patient", "Kone A."}}}});
       }},
      {"a device deletes a record",
       [&] { deviceChange({{"op_uuid", "op3"}, {"type", "delete"}, {"table", "pharmacie"}, {"id", "p2"}}); }},
      {"the owner publishes while those changes wait", [&] { publish(owner); }},
      {"the owner pulls them and publishes what it holds",
       [&] {
         // The pull empties the queue of waiting changes. The republished snapshot must therefore
         // carry p3, the edited c1 and a tombstone for p2 itself, or the device's view would
         // change.
         pullMutations(runtime);
         owner["tables"]["pharmacie"] = Json::array({{{"id", "p1"}, {"stock", 5}}, {{"id", "p3"}}});
         owner["tables"]["consultations"][0]["patient"] = "Kone A.";
         owner["tombstones"] = Json::array({{{"table", "pharmacie"}, {"id", "p2"}}});
         publish(owner);
       }},
      {"the owner's whole snapshot drops a record without a marker and changes the profile",
       [&] {
         // p1 disappears with no tombstone, yet the delta must still list it among the removals.
         owner["tables"]["pharmacie"] = Json::array({{{"id", "p3"}, {"stock", 1}}});
         owner["structure"]["nomOrganisme"] = "Centre Espoir";
         publish(owner);
       }},
      {"a partial snapshot changes one record, removes another and adds one",
       [&] {
         // This builds on the etat of the previous publish: it adds p4, changes c1 and withdraws
         // p3 through "retires".
         publish({{"partiel", true},
                  {"etat_base", etat},
                  {"tables", {{"pharmacie", {{{"id", "p4"}}}}, {"consultations", {{{"id", "c1"}, {"patient", "K"}}}}}},
                  {"retires", {{{"table", "pharmacie"}, {"id", "p3"}}}}});
       }},
      {"a partial snapshot while a device's change waits keeps showing the change",
       [&] {
         // op4 is never pulled, so p5 must stay in every later snapshot.
         deviceChange({{"op_uuid", "op4"}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", "p5"}}}});
         publish({{"partiel", true}, {"etat_base", etat}, {"tables", {{"pharmacie", {{{"id", "p4"}, {"stock", 2}}}}}}});
       }},
      {"a partial snapshot names a record a device's waiting change replaced",
       [&] {
         deviceChange({{"op_uuid", "op5"},
                       {"type", "upsert"},
                       {"table", "pharmacie"},
                       {"force", true},
                       {"record", {{"id", "p4"}, {"stock", 9}}}});
         // The forced op5 set p4 to stock 9 while waiting; the partial's stock 3 must not hide
         // that, as the final check shows.
         publish({{"partiel", true}, {"etat_base", etat}, {"tables", {{"pharmacie", {{{"id", "p4"}, {"stock", 3}}}}}}});
       }},
      {"the same partial snapshot again", [&] {
         publish({{"partiel", true}, {"etat_base", etat}, {"tables", {{"pharmacie", {{{"id", "p4"}, {"stock", 2}}}}}}});
       }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    refreshCopy();
    auto now = snapshot();
    EXPECT_EQ(copy, copyOf(now.json()["tables"]));
    EXPECT_EQ(structure, now.json()["structure"]);
    EXPECT_EQ(tag, now.header("ETag"));
  }
  EXPECT_TRUE(copy["pharmacie"].contains("p5"));
  EXPECT_EQ(copy["pharmacie"]["p4"]["stock"], 9);
}

TEST_F(DeltaTest, ARevisionTheServerCannotVouchForGetsTheWholeSnapshot) {
  auto first = snapshot();
  std::string held = unquoted(first.header("ETag"));
  std::string state = held.substr(held.find('-') + 1);
  deviceChange({{"op_uuid", "op1"}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", "p3"}}}});
  std::uint64_t revision = runtime.state.revision;
  ASSERT_TRUE(snapshot(held).json().value("delta", false));

  // Each since is spoiled in one way: no number, an empty number, trailing letters, a sign, a
  // revision one ahead, a state that does not match, a number past 64 bits, or no state part. Each
  // one must get the whole snapshot with p1, p2 and the device's p3.
  for (const std::string& since : {std::string("abc"), "r-" + state, "r1x-" + state, "r+1-" + state,
                                  "r" + std::to_string(revision + 1) + "-" + state,
                                  "r" + std::to_string(revision) + "-0000beef",
                                  "r99999999999999999999999-" + state, "r" + std::to_string(revision)}) {
    SCOPED_TRACE(since);
    Json body = snapshot(since).json();
    EXPECT_FALSE(body.contains("delta"));
    EXPECT_EQ(body["tables"]["pharmacie"].size(), 3u);
  }

  // Stopped and started again, the server no longer vouches for what it handed out before.
  stopServer(runtime);
  // After a restart on the same port with the same owner snapshot, the tag that got a delta above
  // gets the whole snapshot.
  startWith(owner, port);
  Json body = snapshot(held).json();
  EXPECT_FALSE(body.contains("delta"));
  EXPECT_EQ(body["tables"]["pharmacie"].size(), 3u);
}

TEST_F(DeltaTest, APartialSnapshotNeedsTheStateItBuildsOn) {
  auto refused = updateSnapshot(runtime, Json{{"partiel", true}, {"etat_base", "0000beef"}, {"tables", Json::object()}}.dump());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Snapshot partiel refusé : le serveur attend le snapshot complet.");

  // A runtime that was never started refuses a partial even when it names its own startTag.
  WifiRuntime fresh{pageAssets()};
  auto answer = updateSnapshot(fresh, Json{{"partiel", true}, {"etat_base", fresh.state.startTag}}.dump());
  EXPECT_FALSE(answer.ok);
}

TEST_F(DeltaTest, WholeSnapshotsGoCompressedToDevicesThatAcceptGzip) {
  // Forty extra records push the plain body above 1 KiB, which the assert below requires.
  for (int i = 0; i < 40; ++i) owner["tables"]["pharmacie"].push_back({{"id", "s" + std::to_string(i)}, {"stock", i}});
  publish(owner);
  auto plain = snapshot();
  ASSERT_GT(plain.body.size(), 1024u);
  struct Case {
    const char* acceptEncoding;
    bool compressed;
  };
  // The cases are: gzip listed first; upper-case GZIP at lower quality behind br; the wildcard;
  // gzip refused with q=0; br only; no header. A compressed answer must inflate to exactly the
  // plain body.
  for (const auto& [acceptEncoding, compressed] : {Case{"gzip, deflate", true}, Case{"br;q=1, GZIP;q=0.5", true},
                                                   Case{"*", true}, Case{"gzip;q=0", false}, Case{"br", false},
                                                   Case{"", false}}) {
    SCOPED_TRACE(acceptEncoding);
    auto reply = snapshot({}, acceptEncoding);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Encoding"), compressed ? "gzip" : "");
    EXPECT_EQ(compressed ? inflated(reply.body) : reply.body, plain.body);
  }
  // A few changes are not worth compressing.
  auto delta = snapshot(unquoted(plain.header("ETag")), "gzip");
  EXPECT_EQ(delta.header("Content-Encoding"), "");
  EXPECT_TRUE(delta.json().value("delta", false));
}

}  // namespace
}  // namespace kuvela::wifi
