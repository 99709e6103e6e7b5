// What a hostile device on the same Wi-Fi, or a careless one, must not be
// able to do to the server or to the other devices.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "support.hpp"
#include "wifi/limits.hpp"
#include "wifi/messages.hpp"
#include "wifi/server.hpp"
#include "wifi/sign_in.hpp"
#include "wifi/state_file.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;
using Ms = std::chrono::milliseconds;

// Each test starts a server holding the team and five extra accounts, and signs devices in through
// real HTTP requests.
class HardeningTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    // A failed start is fatal here, so no test body runs against a server that is not listening.
    ASSERT_NO_FATAL_FAILURE(startWith(snapshotWithRoles()));
  }
  // The team, plus accounts whose role is not one of the four named ones.
  static Json snapshotWithRoles() {
    Json snapshot = teamSnapshot(kStartMs);
    // Each extra account is copied from the second account, so it signs in with the same
    // credentials and differs only by id, identifier and role.
    Json model = snapshot["comptes"][1];
    // The roles are a capitalised variant, an unknown name, an empty string, a missing key (null
    // erases it) and `proprietaire`.
    for (const auto& [id, role] : std::vector<std::pair<std::string, Json>>{
             {"r1", "Lecteur"}, {"r2", "superviseur"}, {"r3", ""}, {"r4", nullptr}, {"r5", "proprietaire"}}) {
      Json account = model;
      account["id"] = id;
      account["identifiant"] = id;
      if (role.is_null()) {
        account.erase("role");
      } else {
        account["role"] = role;
      }
      snapshot["comptes"].push_back(account);
    }
    return snapshot;
  }
  HttpReply change(const std::string& token, const Json& fields) {
    Json body = {{"table", "consultations"}};
    // `update` overwrites keys, so `fields` could also replace the table.
    body.update(fields);
    return post(port, "/api/wifi/mutate", body, token);
  }
  std::size_t appliedCount() {
    // Server threads change the state, so it is read under the runtime's lock.
    std::lock_guard lock(runtime.mutex);
    return runtime.state.applied_op_uuids.size();
  }
};

TEST_F(HardeningTest, OperationIdsLongerThanAUuidFormAreRefused) {
  std::string token = signIn("awa");
  // The lengths are one past the limit and half the change body cap. Both are far from a valid
  // body, yet both get the same refusal as a missing op_uuid.
  for (std::size_t length : {limits::kMaxOpUuidLength + 1, limits::kMaxChangeBody / 2}) {
    std::string op(length, 'x');
    for (const Json& fields : {Json{{"type", "upsert"}, {"op_uuid", op}, {"record", {{"id", "c1"}}}},
                               Json{{"type", "delete"}, {"op_uuid", op}, {"id", "c1"}}}) {
      auto reply = change(token, fields);
      EXPECT_EQ(reply.status, 400) << length;
      EXPECT_EQ(reply.json(),
                (Json{{"ok", false}, {"erreur", "Paramètres de mutation incomplets (table/op_uuid)."}}));
    }
  }
  // No refused change left an applied id behind. An id of exactly the limit is still taken.
  EXPECT_EQ(appliedCount(), 0u);
  auto longest = change(token, {{"type", "upsert"},
                                {"op_uuid", std::string(limits::kMaxOpUuidLength, 'y')},
                                {"record", {{"id", "c1"}}}});
  EXPECT_EQ(longest.status, 200) << longest.body;
}

TEST_F(HardeningTest, OnlyNamedRolesMayWriteAndDelete) {
  struct Case {
    std::string identifier;
    int upsert;
    int deletion;
  };
  // Only exact, known role names grant writes. The operator (bintou) may upsert but not delete,
  // and both the manager and `proprietaire` may do both. `Lecteur` in capitals counts as unknown.
  const std::vector<Case> cases = {{"r1", 403, 403},  {"r2", 403, 403},      {"r3", 403, 403},
                                   {"r4", 403, 403},  {"chantal", 403, 403}, {"bintou", 200, 403},
                                   {"awa", 200, 200}, {"r5", 200, 200}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    std::string token = signIn(c.identifier);
    // Each case gets its own ids, so no request is taken as a replay of an earlier one.
    std::string op = "op-" + std::to_string(++n);
    auto upsert = change(token, {{"type", "upsert"}, {"op_uuid", op + "u"}, {"record", {{"id", op}}}});
    EXPECT_EQ(upsert.status, c.upsert);
    auto deletion = change(token, {{"type", "delete"}, {"op_uuid", op + "d"}, {"id", op}});
    EXPECT_EQ(deletion.status, c.deletion);
    // An unknown or missing role is refused with the reader's message.
    if (c.upsert == 403) {
      EXPECT_EQ(upsert.json()["erreur"], "Rôle Lecteur : accès strictement en lecture seule.");
    } else if (c.deletion == 403) {
      EXPECT_EQ(deletion.json()["erreur"],
                "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
    }
  }
}

TEST_F(HardeningTest, VersionsStayWithinThePagesExactRange) {
  std::string token = signIn("awa");
  constexpr std::uint64_t kMax = limits::kMaxVersion;
  struct Case {
    std::uint64_t base;
    int status;
  };
  // c1 is stored at version 3.
  for (const auto& [base, status] : std::vector<Case>{{UINT64_MAX, 400}, {kMax + 1, 400}, {kMax, 400}}) {
    auto reply = change(token, {{"type", "upsert"},
                                {"op_uuid", "op-" + std::to_string(base)},
                                {"record", {{"id", "c1"}}},
                                {"base_version", base}});
    EXPECT_EQ(reply.status, status) << base;
    EXPECT_EQ(reply.json()["erreur"], messages::text(messages::kVersionOutOfRange)) << base;
  }
  auto highest = change(
      token,
      {{"type", "upsert"}, {"op_uuid", "op-last"}, {"record", {{"id", "c1"}}}, {"base_version", kMax - 1}});
  ASSERT_EQ(highest.status, 200) << highest.body;
  EXPECT_EQ(highest.json()["record"]["version_enregistrement"], kMax);
  // The record still conflicts with an older base afterwards.
  auto stale = change(
      token, {{"type", "upsert"}, {"op_uuid", "op-stale"}, {"record", {{"id", "c1"}}}, {"base_version", 3}});
  EXPECT_EQ(stale.status, 409);
}

TEST_F(HardeningTest, RestartReadsWhatASignInStagedButHasNotWrittenYet) {
  std::string kept = signIn("awa");
  // A sign-in whose answer is being built: its session is staged under the
  // lock, the file is written only once the lock is released.
  std::string pending;
  {
    // Holding the lock keeps the staged session from being written out, as during a sign-in whose
    // answer is still being built.
    std::lock_guard lock(runtime.mutex);
    auto reply = loginRoute(runtime.state,
                            {{"identifiant", "bintou"},
                             {"pin_hash_hex", secretHash("123456", kSalt)},
                             {"mot_de_passe_hash_hex", secretHash("secret1", kSalt)}},
                            kDevice);
    pending = Json::parse(reply.body)["token"];
  }
  // Restarting on the same runtime returns the state text. It must list both sessions, the written
  // one and the staged one.
  auto again = startServer(runtime, port, snapshotWithRoles().dump());
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(Json::parse(again.value.get<std::string>())["sessions"].size(), 2u);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", pending).status, 200);
  EXPECT_EQ(get(port, "/api/wifi/snapshot", kept).status, 200);
}

TEST_F(HardeningTest, AHostileDeviceHoldsOnlyItsShareOfConnections) {
  std::string token = signIn("awa");
  // A device that opens as many connections as the server has threads and
  // trickles one byte of each now and then.
  std::vector<int> hostile;
  // The hostile device uses another loopback address than the test's own requests, so per-address
  // limits fall on it alone.
  for (std::size_t i = 0; i < limits::kMaxConnections; ++i) {
    int fd = connectLoopback(port, "127.0.0.2");
    ASSERT_GE(fd, 0);
    ::send(fd, "G", 1, MSG_NOSIGNAL);
    hostile.push_back(fd);
  }
  // This pause gives the server time to accept the connections and close those beyond the device's
  // share.
  std::this_thread::sleep_for(Ms(300));
  std::vector<double> latencies;
  for (int i = 0; i < 10; ++i) {
    auto started = std::chrono::steady_clock::now();
    auto reply = get(port, "/api/wifi/snapshot", token);
    latencies.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    ASSERT_EQ(reply.status, 200);
    // Non-blocking sends without SIGPIPE keep the test running when a hostile socket is full or
    // already reset.
    for (int fd : hostile) ::send(fd, "E", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  std::sort(latencies.begin(), latencies.end());
  // The median of ten sorted timings must stay under 100 ms, so one slow request does not fail the
  // test.
  EXPECT_LT(latencies[latencies.size() / 2], 100.0);

  // Beyond its share, the device's connections were closed at once; within
  // it, each is closed when its head is not complete by the head deadline.
  // Closed with unread bytes, a connection is reset rather than ended.
  auto closedByServer = [](int fd) {
    char byte;
    ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    // A read of 0 is an orderly end, and an error other than would-block is a reset. Both mean the
    // server closed the connection.
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  };
  auto dropped = std::count_if(hostile.begin(), hostile.end(), closedByServer);
  EXPECT_EQ(dropped, static_cast<long>(limits::kMaxConnections - limits::kMaxConnectionsPerAddress));
  // The loop keeps trickling bytes, so only the head deadline, plus three seconds of slack, can
  // have closed the remaining connections.
  auto deadline = std::chrono::steady_clock::now() + limits::kHeadDeadline + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < deadline &&
         std::count_if(hostile.begin(), hostile.end(), closedByServer) < static_cast<long>(hostile.size())) {
    for (int fd : hostile) ::send(fd, "T", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    std::this_thread::sleep_for(Ms(500));
  }
  EXPECT_EQ(std::count_if(hostile.begin(), hostile.end(), closedByServer), static_cast<long>(hostile.size()));
  for (int fd : hostile) ::close(fd);
}

// This fixture does no setup of its own: each test starts the server with its own snapshot.
class ConditionalSnapshotTest : public ServerTest {};

TEST_F(ConditionalSnapshotTest, AMatchingEntityTagGetsNotModifiedWithoutABody) {
  ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  std::string token = signIn("awa");
  auto full = get(port, "/api/wifi/snapshot", token);
  ASSERT_EQ(full.status, 200);
  std::string etag = full.header("ETag");
  // The tag is the quoted revision with an `r` before it. For example, revision 7 gives `"r7"`.
  EXPECT_EQ(etag, "\"r" + std::to_string(full.json()["revision"].get<std::uint64_t>()) + "\"");
  EXPECT_EQ(full.header("Content-Length"), std::to_string(full.body.size()));

  auto conditional = [&](const std::string& tags, const std::string& bearer) {
    std::string request = "GET /api/wifi/snapshot HTTP/1.1\r\nIf-None-Match: " + tags + "\r\n";
    if (!bearer.empty()) request += "Authorization: Bearer " + bearer + "\r\n";
    return sendRaw(port, request + "\r\n");
  };
  auto unchanged = conditional(etag, token);
  EXPECT_EQ(unchanged.status, 304);
  // A 304 head carries the tag, no-store and close, but no Content-Length and no body.
  EXPECT_EQ(unchanged.head, "HTTP/1.1 304 Not Modified\r\nETag: " + etag +
                                "\r\nCache-Control: no-store\r\nConnection: close\r\n");
  EXPECT_EQ(unchanged.body, "");
  // A list of tags matches when any one of its entries matches.
  EXPECT_EQ(conditional("\"r0\", " + etag, token).status, 304);

  // The session is checked first.
  for (const std::string& bearer : {std::string(), std::string("inconnu")}) {
    auto refused = conditional(etag, bearer);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.json()["ok"], false);
  }
  // A tag that does not match gets the same full body as an unconditional read.
  EXPECT_EQ(conditional("\"r0\"", token).body, full.body);

  // A change raises the revision: the old tag no longer matches.
  post(port, "/api/wifi/mutate",
       {{"op_uuid", "o1"}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", "p1"}}}}, token);
  // After the change, the old tag no longer matches, so the full snapshot comes back with a new
  // tag and the new pharmacy record.
  auto changed = conditional(etag, token);
  EXPECT_EQ(changed.status, 200);
  EXPECT_NE(changed.header("ETag"), etag);
  EXPECT_EQ(changed.json()["tables"]["pharmacie"].size(), 1u);
}

}  // namespace
}  // namespace kuvela::wifi
