#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "wifi/runtime.hpp"

namespace kuvela::wifi::testing_support {

struct HttpReply {
  bool answered = false;
  int status = 0;
  std::string head;
  std::string body;
  Json json() const;
  std::string header(const std::string& name) const;
};

// Real loopback connections to the server under test.
// Every loopback address is a distinct device to the server; `from` picks
// the one a client connects from.
inline const std::string kDevice = "127.0.0.1";
// A socket connected to 127.0.0.1:port, or -1 once it is closed again after a refused connect.
int connectLoopback(std::uint16_t port, const std::string& from = kDevice);
// Every byte the peer sends until it closes (or a receive times out).
std::string receiveAll(int fd);
HttpReply sendRaw(std::uint16_t port, const std::string& bytes, const std::string& from = kDevice);
HttpReply get(std::uint16_t port, const std::string& target, const std::string& token = {},
              const std::string& from = kDevice);
HttpReply post(std::uint16_t port, const std::string& target, const Json& body, const std::string& token = {},
               const std::string& from = kDevice);

// PBKDF2-HMAC-SHA-256 as the pages compute it, with few iterations.
std::string secretHash(const std::string& secret, const std::string& saltHex);

inline const std::string kSalt = "00112233445566778899aabbccddeeff";
inline constexpr std::int64_t kStartMs = 1'790'000'000'000;

// Accounts of every role, two invitations and one consultation at version 3.
Json teamSnapshot(std::int64_t nowMs);

// A small page set that answers like the host's: the path, then path + ".html",
// path + "/index.html", then "index.html".
AssetLookup pageAssets();
inline const std::string kPage = "<html><head><title>K</title></head><body><p>x</p></head></body></html>";

// A started server on loopback with its own data folder and a clock the test moves.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void startWith(const Json& snapshot, std::uint16_t requestedPort = 0);
  std::string signIn(const std::string& identifier, const std::string& pin = "123456",
                     const std::string& password = "secret1");
  void advance(std::int64_t ms) { now += ms; }
  std::filesystem::path stateFile() const;

  std::atomic<std::int64_t> now{kStartMs};
  std::filesystem::path dataFolder;
  WifiRuntime runtime{pageAssets()};
  std::uint16_t port = 0;
};

}  // namespace kuvela::wifi::testing_support

namespace kuvela::wifi::testing_support {

// The Wi-Fi server without its window (kuvela-wifi-serve) as a real child
// process, driven one command line at a time.
class ServerProcess {
 public:
  explicit ServerProcess(const std::filesystem::path& dataFolder,
                         const std::vector<std::string>& wrapper = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // One command and its one line of JSON answer.
  Json command(const std::string& line);
  // End of input: the program returns from main.
  void closeInput();
  // Waits for the process to end; the answer is whether it ended in time.
  bool waitForExit(std::chrono::milliseconds limit);
  void kill();
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
};

}  // namespace kuvela::wifi::testing_support
