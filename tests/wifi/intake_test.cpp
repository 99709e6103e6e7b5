// Bodies that would take the owner's computer's memory: each route reads no
// more than it needs, a change only from a signed-in device, and a body is
// parsed only when the memory its parse takes is free.
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "support.hpp"
#include "wifi/byte_budget.hpp"
#include "wifi/limits.hpp"
#include "wifi/messages.hpp"
#include "wifi/mutations.hpp"
#include "wifi/server.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;
using Ms = std::chrono::milliseconds;

// {"a":[{},{},…]} of about `size` bytes: the costliest text to parse.
std::string emptyObjects(std::size_t size) {
  std::string body = "{\"a\":[{}";
  while (body.size() + 5 < size) body += ",{}";
  return body + "]}";
}

std::string postHead(const std::string& path, std::size_t length, const std::string& token = {}) {
  std::string head = "POST " + path + " HTTP/1.1\r\nContent-Type: application/json\r\n";
  if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
  return head + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

class IntakeTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  }
  std::size_t queued() {
    std::lock_guard lock(runtime.mutex);
    return runtime.state.mutations.size() + runtime.state.applied_op_uuids.size() + runtime.state.sessions.size();
  }
};

TEST_F(IntakeTest, BodiesLargerThanTheirRouteTakesAreRefusedAndNothingIsStored) {
  std::string token = signIn("awa");
  std::size_t before = queued();
  const std::string tooLarge = messages::text(messages::kBodyTooLarge);
  struct Case {
    std::string path;
    std::string body;
  };
  Json signIn = {{"identifiant", "awa"},
                 {"pin_hash_hex", secretHash("123456", kSalt)},
                 {"mot_de_passe_hash_hex", secretHash("secret1", kSalt)},
                 {"device_label", std::string(limits::kMaxSignInBody, 'x')}};
  Json change = {{"op_uuid", "op-grand"},
                 {"type", "upsert"},
                 {"table", "consultations"},
                 {"record", {{"id", "c9"}, {"notes", std::string(limits::kMaxChangeBody, 'n')}}}};
  for (const auto& c : std::vector<Case>{{"/api/wifi/login", signIn.dump()},
                                         {"/api/wifi/rejoindre", emptyObjects(limits::kMaxJoinBody + 8)},
                                         {"/api/wifi/mutate", change.dump()},
                                         {"/api/wifi/mutate", emptyObjects(limits::kMaxChangeBody)}}) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.body.size()));
    auto reply = sendRaw(port, postHead(c.path, c.body.size(), token) + c.body);
    ASSERT_TRUE(reply.answered);
    EXPECT_EQ(reply.head.substr(0, 30), "HTTP/1.1 413 Payload Too Large");
    EXPECT_EQ(reply.json(), (Json{{"ok", false}, {"erreur", tooLarge}}));
  }
  EXPECT_EQ(queued(), before);
  EXPECT_EQ(runtime.bodyBytes.inUse() + runtime.parseBytes.inUse(), 0u);
  // A body within the bounds of its route is still taken.
  change["record"]["notes"] = std::string(limits::kMaxChangeBody / 2, 'n');
  EXPECT_EQ(post(port, "/api/wifi/mutate", change, token).status, 200);
  EXPECT_EQ(post(port, "/api/wifi/rejoindre", {{"code", "123456"}, {"device_label", "Tel"}}).status, 200);
}

TEST_F(IntakeTest, AChangeIsRefusedBeforeItsBodyIsSentWhenTheDeviceHasNoSession) {
  for (const std::string& token : {std::string(), std::string("inconnu")}) {
    int fd = connectLoopback(port);
    ASSERT_GE(fd, 0);
    std::string head = postHead("/api/wifi/mutate", limits::kMaxChangeBody, token);
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // The body never comes: the answer must not wait for it.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::string answer = receiveAll(fd);
    ::close(fd);
    EXPECT_EQ(answer.substr(0, 25), "HTTP/1.1 401 Unauthorized") << token;
  }
}

TEST_F(IntakeTest, ParsesWaitForTheMemoryTheyTakeAndTheServerKeepsServing) {
  std::string token = signIn("awa");
  // Another connection holds nearly all the parse budget for a moment.
  auto held = runtime.parseBytes.take(limits::kParseBytesAtOnce - 1000, Ms(0));
  ASSERT_TRUE(held);
  Json change = {{"op_uuid", "op-1"}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", "p1"}}}};
  HttpReply waited;
  std::thread device([&] { waited = post(port, "/api/wifi/mutate", change, token); });
  std::this_thread::sleep_for(Ms(300));
  // Requests without a body are served meanwhile.
  EXPECT_EQ(get(port, "/api/wifi/snapshot", token).status, 200);
  {
    std::lock_guard lock(runtime.mutex);
    EXPECT_TRUE(runtime.state.mutations.empty());
  }
  held.reset();
  device.join();
  EXPECT_EQ(waited.status, 200) << waited.body;

  // When the memory does not come free in time, the device is asked to retry
  // in plain text (its page keeps the change queued) and nothing is stored.
  held = runtime.parseBytes.take(limits::kParseBytesAtOnce, Ms(0));
  change["op_uuid"] = "op-2";
  auto busy = post(port, "/api/wifi/mutate", change, token);
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.header("Content-Type"), "text/plain");
  EXPECT_EQ(busy.body, messages::kBusy);
  EXPECT_EQ(pullMutations(runtime)["mutations"].size(), 1u);
}

TEST(ByteBudget, SharesAreGivenBackAndWhatNeverFitsIsRefusedAtOnce) {
  ByteBudget budget(100);
  EXPECT_FALSE(budget.take(101, Ms(1000)));
  {
    auto first = budget.take(60, Ms(0));
    ASSERT_TRUE(first);
    EXPECT_FALSE(budget.take(41, Ms(10)));
    EXPECT_TRUE(budget.take(40, Ms(0)));
    EXPECT_EQ(budget.inUse(), 60u);
  }
  EXPECT_EQ(budget.inUse(), 0u);
  EXPECT_TRUE(budget.take(100, Ms(0)));
}

}  // namespace
}  // namespace kuvela::wifi
