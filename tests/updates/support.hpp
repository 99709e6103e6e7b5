#pragma once

// Update test support: a real HTTPS server on 127.0.0.1 (one connection at a
// time, answers chosen per request target by the test) with its throw-away
// authority, and real Debian packages built by dpkg-deb.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/test_support.hpp"

namespace kuvela::testing {

struct HttpsReply {
  int status = 200;
  std::string body;
  bool stall = false;  // accept the request, then never answer
};

// A throw-away authority and a server certificate for the publisher's names,
// made by tests/updates/make-test-authority.
class TestAuthority {
 public:
  TestAuthority();
  std::filesystem::path authorityFile() const { return folder_.path() / "ca.pem"; }
  std::filesystem::path certificateFile() const { return folder_.path() / "server.pem"; }
  std::filesystem::path keyFile() const { return folder_.path() / "server.key"; }

 private:
  TemporaryFolder folder_;
};

class HttpsServer {
 public:
  using Handler = std::function<HttpsReply(const std::string& target)>;

  HttpsServer(const TestAuthority& authority, Handler handler);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int requests() const { return requests_.load(); }

 private:
  struct Tls;
  void serve();
  void answer(int client);

  std::unique_ptr<Tls> tls_;
  Handler handler_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// A real Debian package (version `version`, about `payloadBytes` of random
// content) built by dpkg-deb in `folder`; answers its bytes.
std::string makeDebianPackage(const std::filesystem::path& folder, const std::string& version,
                              std::size_t payloadBytes = 4096);

}  // namespace kuvela::testing
