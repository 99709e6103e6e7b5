// The server as its own process: ending it, killing it, and what it leaves on disk.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "support.hpp"
#include "wifi/limits.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;

// Builds a mutate body for the consultations table; the keys in fields are merged into it, for
// example a record for an upsert or an id for a delete.
Json consultationChange(const std::string& op, const std::string& type, const Json& fields) {
  Json body = {{"op_uuid", op}, {"type", type}, {"table", "consultations"}};
  body.update(fields);
  return body;
}

// Keeps the order in which the server listed the changes, which lets tests compare against an
// exact sequence.
std::vector<std::string> opsOf(const Json& pulled) {
  std::vector<std::string> ops;
  for (const auto& change : pulled["mutations"]) ops.push_back(change["op_uuid"]);
  return ops;
}

// Each test gets its own temporary folder, named from the process id and a random number, seeded
// with the team snapshot as snapshot.json and removed afterwards. The server processes run against
// that folder.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("kuvela-wifi-process-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "snapshot.json") << teamSnapshot(kStartMs).dump();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string writeSnapshot(const std::string& name, const Json& snapshot) {
    std::ofstream(folder / name) << snapshot.dump();
    return (folder / name).string();
  }

  // Port 0 lets the server choose its own port, which is read back from the status. On failure the
  // EXPECT records the problem and the function returns 0, which the strace tests treat as a
  // reason to skip.
  std::uint16_t start(ServerProcess& server) {
    Json status = server.command("start 0 " + (folder / "snapshot.json").string());
    EXPECT_EQ(status["actif"], true) << status;
    return status.value("port", std::uint16_t{0});
  }
  std::string signIn(std::uint16_t port) {
    auto reply = post(port, "/api/wifi/login",
                      {{"identifiant", "awa"},
                       {"pin_hash_hex", secretHash("123456", kSalt)},
                       {"mot_de_passe_hash_hex", secretHash("secret1", kSalt)}});
    // Returns an empty token rather than failing, so callers decide whether a refused sign-in
    // matters.
    return reply.status == 200 ? reply.json()["token"].get<std::string>() : std::string();
  }

  std::filesystem::path folder;
};

TEST_F(ProcessTest, ClosingEndsTheProcessWhileADeviceIsMidRequest) {
  ServerProcess server(folder);
  std::uint16_t port = start(server);
  int device = connectLoopback(port);
  ASSERT_GE(device, 0);
  // Declares a 100-byte body and sends only "{", leaving 99 bytes still owed.
  std::string head = "POST /api/wifi/mutate HTTP/1.1\r\nContent-Length: 100\r\n\r\n{";
  ::send(device, head.data(), head.size(), MSG_NOSIGNAL);
  // The device keeps its request alive, one byte at a time.
  std::atomic<bool> done{false};
  // At one space every 200 ms, the remaining 99 bytes would take about 20 s, far past the 3 s
  // allowed below, so the request is still open when the server is told to end.
  std::thread trickle([&] {
    while (!done) {
      ::send(device, " ", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  // 300 ms lets at least two trickled bytes arrive first, so the server is inside the body when
  // input closes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto closed = std::chrono::steady_clock::now();
  server.closeInput();
  // Elapsed time is measured before the trickle stops, so it reflects the server's own exit and
  // not the test's cleanup.
  bool ended = server.waitForExit(std::chrono::seconds(3));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
  done = true;
  trickle.join();
  ::close(device);
  EXPECT_TRUE(ended) << seconds << " s";
}

TEST_F(ProcessTest, KilledWhileDevicesPostChangesRestartsWithoutApplyingAnyTwice) {
  // Records only changes that got a 200, since those are the ones the server has promised to keep.
  std::map<std::string, std::string> answered;  // op_uuid -> token that sent it
  std::uint64_t highestRevision = 0;
  std::vector<std::string> tokens;
  {
    ServerProcess server(folder);
    std::uint16_t port = start(server);
    for (int i = 0; i < 4; ++i) tokens.push_back(signIn(port));
    std::mutex results;
    std::atomic<bool> killed{false};
    std::vector<std::thread> devices;
    for (int d = 0; d < 4; ++d) {
      devices.emplace_back([&, d] {
        for (int i = 0; i < 200 && !killed; ++i) {
          std::string op = "op-" + std::to_string(d) + "-" + std::to_string(i);
          auto reply =
              post(port, "/api/wifi/mutate",
                   {{"op_uuid", op}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", op}}}},
                   tokens[d]);
          // Skips refused and unanswered posts, including those that hit the server after the
          // kill; such changes may or may not have been applied, and the test makes no claim about
          // them.
          if (reply.status != 200) continue;
          std::lock_guard lock(results);
          answered[op] = tokens[d];
          // Reads the revision under the same lock as the map, because highestRevision is shared
          // by all four threads.
          highestRevision = std::max(highestRevision, reply.json()["revision"].get<std::uint64_t>());
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    server.kill();
    // Set only after the kill, so posts in between fail and are skipped rather than recorded.
    killed = true;
    for (auto& device : devices) device.join();
  }
  ASSERT_FALSE(answered.empty());

  ServerProcess restarted(folder);
  std::uint16_t port = start(restarted);
  Json status = restarted.command("status");
  EXPECT_GE(status["revision"].get<std::uint64_t>(), highestRevision);
  // Expects exactly four sessions, one per sign-in above, restored from the state file.
  EXPECT_EQ(status["sessions"].size(), 4u);
  int applied = 0;
  for (const auto& [op, token] : answered) {
    auto reply =
        post(port, "/api/wifi/mutate",
             {{"op_uuid", op}, {"type", "upsert"}, {"table", "pharmacie"}, {"record", {{"id", op}}}}, token);
    // A repost counts only when the server answers 200 and marks it idempotent, meaning it
    // recognised the op_uuid as already applied.
    if (reply.status == 200 && reply.json().value("idempotent", false)) ++applied;
  }
  EXPECT_EQ(applied, static_cast<int>(answered.size()));
  // Every answered change still waits for the owner's page, once.
  std::map<std::string, int> pulled;
  Json pull = restarted.command("pull");
  // Counts occurrences per op_uuid so that a change queued twice shows up as a count of 2.
  for (const auto& change : pull["mutations"]) pulled[change["op_uuid"]] += 1;
  for (const auto& [op, count] : pulled) EXPECT_EQ(count, 1) << op;
  // The dump is cut to 300 characters to keep the failure message readable.
  for (const auto& [op, token] : answered) EXPECT_TRUE(pulled.contains(op)) << op << " " << pull.dump().substr(0, 300);
}

// A power cut right after a rename can leave an empty file unless the new
// content and then the folder entry reached the disk.
TEST_F(ProcessTest, StateFileIsSyncedBeforeItsRenameAndItsFolderAfter) {
  auto trace = folder / "trace.log";
  {
    // strace -f follows every thread, -qq silences its own notices, and only file opens, fsyncs
    // and renames are written to the trace.
    ServerProcess server(folder, {"strace", "-f", "-qq", "-e", "trace=openat,fsync,rename,renameat,renameat2",
                                  "-o", trace.string()});
    std::uint16_t port = start(server);
    if (port == 0) GTEST_SKIP() << "strace cannot trace here";
    ASSERT_FALSE(signIn(port).empty());
    // The state file is written after the answer: give it time before the server goes.
    auto renamedInTrace = [&] {
      std::ifstream partial(trace);
      for (std::string line; std::getline(partial, line);) {
        if (line.find("rename") != std::string::npos && line.find("wifi_state.json") != std::string::npos)
          return true;
      }
      return false;
    };
    for (int wait = 0; wait < 100 && !renamedInTrace(); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::ifstream log(trace);
  // Calls are grouped by the first column, the thread id under -f, because the ordering rules
  // below only hold within one thread.
  std::map<std::string, std::vector<std::string>> callsByThread;
  // A call that another thread interrupts is traced in two lines:
  // "call(... <unfinished ...>" and later "<... call resumed>...) = result".
  std::map<std::string, std::string> unfinished;
  const std::string cut = " <unfinished ...>";
  for (std::string line; std::getline(log, line);) {
    auto space = line.find(' ');
    std::string thread = line.substr(0, space);
    // strace pads the process id column: the call starts after the padding.
    std::string call = line.substr(std::min(line.find_first_not_of(' ', space), line.size()));
    if (call.size() > cut.size() && call.compare(call.size() - cut.size(), cut.size(), cut) == 0) {
      unfinished[thread] = call.substr(0, call.size() - cut.size());
      continue;
    }
    // " resumed>" is 9 characters, so the saved first half is joined to whatever follows it,
    // rebuilding one complete call line.
    if (auto resumed = call.find(" resumed>"); call.rfind("<... ", 0) == 0 && resumed != std::string::npos) {
      call = unfinished[thread] + call.substr(resumed + 9);
    }
    callsByThread[thread].push_back(call);
  }
  // Captures the opened path, its flags and the returned descriptor; only successful opens match,
  // since the result must be digits.
  const std::regex open(R"re(^openat\(AT_FDCWD, "([^"]+)", ([A-Z_|]+).*\)\s+= (\d+)$)re");
  const std::regex fsync(R"re(^fsync\((\d+)\)\s+= 0$)re");
  auto syncs = [&](const std::string& call, const std::string& fd) {
    std::smatch synced;
    return !fd.empty() && std::regex_search(call, synced, fsync) && synced[1] == fd;
  };
  // Captures the temporary source path and the final wifi_state.json target of a successful
  // rename, whether done by rename, renameat or renameat2.
  const std::regex rename(R"re(^rename(?:at2?)?\(.*"([^"]+)".*"([^"]+wifi_state\.json)".*\)\s+= 0$)re");
  bool checked = false;
  for (const auto& [thread, calls] : callsByThread) {
    for (std::size_t r = 0; r < calls.size(); ++r) {
      std::smatch renamed;
      if (!std::regex_search(calls[r], renamed, rename)) continue;
      checked = true;
      std::string temporary = renamed[1];
      std::string fd;
      bool synced = false;
      // fd follows the latest open of the temporary before the rename, and an fsync counts only if
      // it used that descriptor.
      for (std::size_t i = 0; i < r; ++i) {
        std::smatch opened;
        if (std::regex_search(calls[i], opened, open) && opened[1] == temporary) fd = opened[3];
        if (syncs(calls[i], fd)) synced = true;
      }
      EXPECT_TRUE(synced) << "no fsync of " << temporary << " before its rename";
      std::string folderFd;
      bool folderSynced = false;
      // After the rename, any directory opened with O_DIRECTORY and then fsynced counts as the
      // folder being synced.
      for (std::size_t i = r + 1; i < calls.size(); ++i) {
        std::smatch opened;
        if (std::regex_search(calls[i], opened, open) &&
            std::string(opened[2]).find("O_DIRECTORY") != std::string::npos)
          folderFd = opened[3];
        if (syncs(calls[i], folderFd)) folderSynced = true;
      }
      EXPECT_TRUE(folderSynced) << "no fsync of the folder after the rename";
    }
  }
  EXPECT_TRUE(checked) << "the state file was never written";
}

// With no descriptor left, accept fails at once while the listener keeps
// reporting the pending connection. The trace makes every accept fail that way
// for a while, then lets the next one through; the failures must be spaced by
// the pause however busy the machine is, and the device is then served.
TEST_F(ProcessTest, FailedAcceptsPauseBeforeTheNextAttempt) {
  constexpr int kFailures = 12;
  auto trace = folder / "accept.log";
  {
    // With -ttt each line carries a seconds-since-epoch timestamp with microseconds; the inject
    // rule makes accept4 calls 1 through 12 fail with EMFILE, and the 13th goes through.
    ServerProcess server(
        folder, {"strace", "-f", "-qq", "-ttt", "-e", "trace=accept4", "-e",
                 "inject=accept4:error=EMFILE:when=1.." + std::to_string(kFailures), "-o", trace.string()});
    std::uint16_t port = start(server);
    if (port == 0) GTEST_SKIP() << "strace cannot trace here";
    int device = connectLoopback(port);
    ASSERT_GE(device, 0);
    std::string request = "GET /api/wifi/info HTTP/1.1\r\n\r\n";
    ::send(device, request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown(device, SHUT_WR);
    // rfind at position 0 returning 0 means the reply begins with the 200 status line.
    EXPECT_EQ(receiveAll(device).rfind("HTTP/1.1 200 OK", 0), 0u);
    ::close(device);
  }
  std::ifstream log(trace);
  const std::regex failed(R"re(^\d+\s+(\d+\.\d+) accept4\(.*\)\s+= -1 EMFILE)re");
  std::vector<double> failures;
  for (std::string line; std::getline(log, line);) {
    std::smatch call;
    if (std::regex_search(line, call, failed)) failures.push_back(std::stod(call[1]));
  }
  ASSERT_EQ(failures.size(), static_cast<std::size_t>(kFailures));
  // The tracer stamps a call when it gets to it, which a busy machine can
  // delay: the first and last stamps may each be off, by up to one pause.
  double pause = limits::kAcceptFailurePauseMs / 1000.0;
  // Twelve failures have eleven gaps; allowing the first and last stamps to be off by one pause
  // each leaves at least ten pauses between them.
  EXPECT_GE(failures.back() - failures.front(), (kFailures - 2) * pause);
}

TEST_F(ProcessTest, AnsweredChangesWaitThroughKillsUntilTheOwnerAcknowledgesThem) {
  std::string token;
  {
    ServerProcess server(folder);
    std::uint16_t port = start(server);
    token = signIn(port);
    // Queues two changes: an upsert of record c2 and a delete of c1.
    ASSERT_EQ(post(port, "/api/wifi/mutate", consultationChange("op-new", "upsert", {{"record", {{"id", "c2"}, {"patient", "Awa"}}}}), token).status,
              200);
    ASSERT_EQ(post(port, "/api/wifi/mutate", consultationChange("op-del", "delete", {{"id", "c1"}}), token).status, 200);
    server.kill();
  }
  {
    ServerProcess server(folder);
    std::uint16_t port = start(server);
    // The owner's snapshot after the restart holds neither change: devices still see both.
    Json seen = get(port, "/api/wifi/snapshot", token).json();
    ASSERT_EQ(seen["tables"]["consultations"].size(), 1u) << seen;
    EXPECT_EQ(seen["tables"]["consultations"][0]["id"], "c2");
    ASSERT_EQ(seen["tombstones"].size(), 1u);
    EXPECT_EQ(seen["tombstones"][0]["id"], "c1");
    // Reading leaves them queued, across a kill too.
    EXPECT_EQ(opsOf(server.command("peek")), (std::vector<std::string>{"op-new", "op-del"}));
    server.kill();
  }
  {
    ServerProcess server(folder);
    start(server);
    EXPECT_EQ(opsOf(server.command("peek")), (std::vector<std::string>{"op-new", "op-del"}));
    // Acknowledging removes op-new; the unknown op is ignored without error, leaving one change.
    EXPECT_EQ(server.command("ack op-new unknown-op"), (Json{{"ok", true}, {"restantes", 1}}));
    server.kill();
  }
  {
    ServerProcess server(folder);
    start(server);
    // The pull as the owner's page always made it hands over and forgets, durably.
    EXPECT_EQ(opsOf(server.command("pull")), std::vector<std::string>{"op-del"});
    server.kill();
  }
  ServerProcess server(folder);
  start(server);
  EXPECT_TRUE(server.command("peek")["mutations"].empty());
}

TEST_F(ProcessTest, RevisionNeverGoesBackAndAnOldTagNeverMatchesNewContent) {
  std::string token;
  std::string tag;
  std::uint64_t revision = 0;
  {
    ServerProcess server(folder);
    std::uint16_t port = start(server);
    token = signIn(port);
    // The owner publishes several snapshots; none is a change a device posted.
    for (int i = 0; i < 5; ++i) {
      Json owner = teamSnapshot(kStartMs);
      owner["tables"]["pharmacie"] = Json::array({{{"id", "p" + std::to_string(i)}}});
      server.command("snapshot " + writeSnapshot("owner.json", owner));
    }
    auto seen = get(port, "/api/wifi/snapshot", token);
    tag = seen.header("ETag");
    revision = seen.json()["revision"];
    server.kill();
  }
  ServerProcess server(folder);
  std::uint16_t port = start(server);
  // The restart goes back to the original snapshot.json, yet the revision must not fall below what
  // a device last saw.
  EXPECT_GE(server.command("status")["revision"].get<std::uint64_t>(), revision);
  // Replays the tag saved before the kill: a 304 here would mean a device keeps showing p4 after
  // the content has changed.
  auto refresh = sendRaw(port, "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer " + token +
                                   "\r\nIf-None-Match: " + tag + "\r\n\r\n");
  ASSERT_EQ(refresh.status, 200) << refresh.head;
  EXPECT_NE(refresh.header("ETag"), tag);
  // The original snapshot holds no pharmacie records, so the fresh 200 reply carries the restarted
  // content.
  EXPECT_TRUE(refresh.json()["tables"]["pharmacie"].empty());
}

}  // namespace
}  // namespace kuvela::wifi
