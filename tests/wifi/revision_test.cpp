// The snapshot's revision is the collaborators' entity tag: it must rise with
// every change a device could see, and only then, since the owner publishes
// its snapshot every two seconds whether or not anything changed.
#include "support.hpp"
#include "wifi/mutations.hpp"
#include "wifi/server.hpp"
#include "wifi/snapshot.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;

class RevisionTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    startWith(teamSnapshot(kStartMs));
    awa = signIn("awa");
  }
  HttpReply snapshot(const std::string& ifNoneMatch = {}) {
    std::string request = "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + awa + "\r\n";
    if (!ifNoneMatch.empty()) request += "If-None-Match: " + ifNoneMatch + "\r\n";
    return sendRaw(port, request + "\r\n");
  }
  void collaboratorAdds(const std::string& id) {
    Json body = {
        {"op_uuid", "op-" + id}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", id}}}};
    ASSERT_EQ(post(port, "/api/wifi/mutate", body, awa).status, 200);
  }
  std::vector<std::string> pharmacyIds() {
    std::vector<std::string> ids;
    Json tables = snapshot().json()["tables"];
    for (const auto& record : tables["pharmacie"]) ids.push_back(record["id"]);
    return ids;
  }
  std::string awa;
};

enum class Before { Nothing, EmptyPull, PulledChange, WaitingChange };

struct Publication {
  const char* name;
  Before before;
  bool changedText;
  bool tagKept;
  std::vector<std::string> pharmacy;
};

TEST_F(RevisionTest, APublicationRaisesTheTagOnlyWhenWhatDevicesSeeMayChange) {
  Json owner = teamSnapshot(kStartMs);
  ASSERT_TRUE(updateSnapshot(runtime, owner.dump()).ok);
  Json changed = owner;
  changed["tables"]["pharmacie"] = Json::array({{{"id", "p9"}}});

  // Each publication follows the one above it.
  const Publication publications[] = {
      {"the same text again", Before::Nothing, false, true, {}},
      {"the same text after a pull that handed nothing over", Before::EmptyPull, false, true, {}},
      {"another text", Before::Nothing, true, false, {"p9"}},
      {"that text again", Before::Nothing, true, true, {"p9"}},
      // Once handed over, a change is no longer replayed: the owner's text shows what it holds.
      {"the same text after a collaborator's change was pulled", Before::PulledChange, true, false, {"p9"}},
      // Not yet handed over: the change stays visible and the tag it raised holds.
      {"the same text while a collaborator's change waits", Before::WaitingChange, true, true, {"p9", "p2"}},
  };
  for (const auto& publication : publications) {
    SCOPED_TRACE(publication.name);
    if (publication.before == Before::PulledChange) collaboratorAdds("p1");
    if (publication.before == Before::WaitingChange) collaboratorAdds("p2");
    if (publication.before == Before::EmptyPull || publication.before == Before::PulledChange)
      pullMutations(runtime);
    std::string etag = snapshot().header("ETag");
    auto answer = updateSnapshot(runtime, (publication.changedText ? changed : owner).dump());
    ASSERT_TRUE(answer.ok);
    auto refresh = snapshot(etag);
    if (publication.tagKept) {
      EXPECT_EQ(refresh.status, 304);
      EXPECT_EQ(refresh.body, "");
      EXPECT_EQ(refresh.header("ETag"), etag);
    } else {
      EXPECT_EQ(refresh.status, 200);
      EXPECT_NE(refresh.header("ETag"), etag);
      EXPECT_EQ(refresh.header("ETag").rfind("\"r" + refresh.json()["revision"].dump() + "-", 0), 0u);
    }
    EXPECT_EQ(Json::parse(answer.value.get<std::string>())["revision"], snapshot().json()["revision"]);
    EXPECT_EQ(pharmacyIds(), publication.pharmacy);
  }
}

// A start takes its own snapshot: the owner's next one is applied in full even
// when it is the text published before that start.
TEST_F(RevisionTest, AStartInBetweenMakesTheSameTextApplyAgain) {
  Json owner = teamSnapshot(kStartMs);
  ASSERT_TRUE(updateSnapshot(runtime, owner.dump()).ok);
  Json other = owner;
  other["tables"]["pharmacie"] = Json::array({{{"id", "p9"}}});
  startWith(other);
  std::string etag = snapshot().header("ETag");
  ASSERT_TRUE(updateSnapshot(runtime, owner.dump()).ok);
  EXPECT_EQ(snapshot(etag).status, 200);
  EXPECT_EQ(pharmacyIds(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kuvela::wifi
