/*
 * Puts the test server under concurrent load. Many threads, spread over eight loopback source
 * addresses, cycle through every HTTP route and mix in malformed and truncated requests. Each
 * answered request is tallied against its expected status. A second test leaves connections stuck
 * partway through a request head, then checks that ordinary requests still succeed and that the
 * stuck connections are neither answered nor closed meanwhile.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "support.hpp"
#include "wifi/mutations.hpp"
#include "wifi/server.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;

class LoadTest : public ServerTest {};

TEST_F(LoadTest, ManyParallelClientsOnEveryRouteAreAllAnswered) {
  ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  std::string token = signIn("awa");
  // Eight devices of four parallel clients each, within every device's share of connections.
  constexpr int kClients = 32;
  constexpr int kRounds = 12;
  std::atomic<int> unanswered{0};
  std::atomic<int> wrongStatus{0};
  std::vector<std::thread> clients;
  for (int client = 0; client < kClients; ++client) {
    clients.emplace_back([&, client] {
      std::string from = "127.0.0." + std::to_string(1 + client % 8);
      // Tallies into shared atomics instead of asserting inside the thread; both totals are
      // checked after every thread has joined.
      auto expect = [&](const HttpReply& reply, int status) {
        if (!reply.answered)
          ++unanswered;
        else if (reply.status != status)
          ++wrongStatus;
      };
      for (int round = 0; round < kRounds; ++round) {
        // Unique per client and round, so every upsert adds a new pharmacie record: 32 × 12 = 384
        // in all.
        std::string op = "op-" + std::to_string(client) + "-" + std::to_string(round);
        expect(get(port, "/api/wifi/info", {}, from), 200);
        expect(get(port, "/api/wifi/salt?identifiant=awa", {}, from), 200);
        expect(get(port, "/api/wifi/snapshot", token, from), 200);
        expect(post(port, "/api/wifi/mutate",
                    {{"op_uuid", op}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", op}}}},
                    token, from),
               200);
        expect(post(port, "/api/wifi/rejoindre", {{"code", "123456"}}, {}, from), 200);
        expect(post(port, "/api/wifi/logout", Json::object(), {}, from), 200);
        expect(sendRaw(port, "OPTIONS / HTTP/1.1\r\n\r\n", from), 204);
        expect(get(port, "/rejoindre-equipe", {}, from), 200);
        expect(sendRaw(port, "PATCH / HTTP/1.1\r\n\r\n", from), 405);
        // Garbage and truncated requests are dropped without harming the others.
        sendRaw(port, "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", from);
        // Declares a 4194304-byte body but sends only its first bytes; no reply is checked.
        sendRaw(port, "POST /api/wifi/mutate HTTP/1.1\r\nContent-Length: 4194304\r\n\r\n{\"op_uuid\":", from);
        // Pulls from worker threads in rounds 0, 4 and 8 while others are still posting; the final
        // count of 384 shows that pulled records stay in the server's tables.
        if (round % 4 == 0) pullMutations(runtime);
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(unanswered.load(), 0);
  EXPECT_EQ(wrongStatus.load(), 0);

  std::lock_guard lock(runtime.mutex);
  EXPECT_EQ(runtime.state.tables["pharmacie"].size(), static_cast<std::size_t>(kClients * kRounds));
}

TEST_F(LoadTest, StalledDevicesDoNotHoldUpOthers) {
  ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  std::string token = signIn("awa");
  // Devices that opened a connection and went quiet mid-head.
  std::vector<int> stalled;
  for (int i = 0; i < 8; ++i) {
    int fd = connectLoopback(port);
    ASSERT_GE(fd, 0);
    // The head stops after one header line without the closing blank line, so the request is never
    // complete.
    std::string partial = "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n";
    ::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL);
    stalled.push_back(fd);
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(get(port, "/api/wifi/snapshot", token).status, 200);
  // Still connected: the server answered the others while these waited.
  for (int fd : stalled) {
    char byte;
    // -1 means no data is waiting and the peer has not hung up (an orderly close would give 0), so
    // the server has neither answered nor closed this connection.
    EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), -1);
    ::close(fd);
  }
}

}  // namespace
}  // namespace kuvela::wifi
