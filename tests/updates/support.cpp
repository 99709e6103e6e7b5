/*
 * Runs the update tests' real HTTPS server and builds their packages. TestAuthority runs the
 * make-test-authority script into its temporary folder. HttpsServer loads that folder's
 * certificate and key into an OpenSSL context and listens on a loopback port chosen by the system.
 * Its own thread then serves one connection at a time, passing each request target to the test's
 * handler. The destructor sets stopping_, which the 50 ms poll loops check, and joins the thread
 * before closing the listener. makeDebianPackage builds a package with dpkg-deb and returns its
 * bytes.
 */
#include "updates/support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#include "platform/process.hpp"

namespace kuvela::testing {
namespace {

// Poll period of the accept loop and of a stalled connection. It bounds how long the destructor
// waits for the thread to see stopping_.
constexpr int kPollMs = 50;

// Reason phrase for the status line. Any status other than these three gets a generic word.
std::string reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// Returns true as soon as fd is readable and false once stopping is set. A poll timeout or error
// just loops again, so the flag is checked at least every 50 ms.
bool waitReadable(int fd, const std::atomic<bool>& stopping) {
  pollfd entry{fd, POLLIN, 0};
  while (!stopping.load()) {
    int ready = poll(&entry, 1, kPollMs);
    if (ready > 0) return true;
  }
  return false;
}

}  // namespace

// The script gets the folder as its only argument. A non-zero exit throws with its standard error,
// so the test fails at construction.
TestAuthority::TestAuthority() {
  auto script = std::filesystem::path(KUVELA_TEST_SOURCE_DIR) / "updates" / "make-test-authority";
  auto result =
      platform::runProcess({script.string(), folder_.path().string()}, platform::Capture::OutputAndError);
  if (result.exitCode != 0) throw std::runtime_error("test authority: " + result.standardError);
}

// Defined here so OpenSSL types stay out of the header; the context is released with SSL_CTX_free.
struct HttpsServer::Tls {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context{SSL_CTX_new(TLS_server_method()), SSL_CTX_free};
};

HttpsServer::HttpsServer(const TestAuthority& authority, Handler handler)
    : tls_(std::make_unique<Tls>()), handler_(std::move(handler)) {
  // A client that gives up mid-answer must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  // Both the certificate chain and the PEM key must load, or construction throws before any socket
  // exists.
  if (SSL_CTX_use_certificate_chain_file(tls_->context.get(), authority.certificateFile().c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(tls_->context.get(), authority.keyFile().c_str(), SSL_FILETYPE_PEM) != 1) {
    throw std::runtime_error("test server certificate");
  }
  // The zero-initialised address has port 0, so bind picks a free port, and getsockname reads it
  // back into address.
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Closed here because a constructor that throws never runs the destructor.
    close(listener_);
    throw std::runtime_error("test server socket");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, once the listener and port_ are ready.
  thread_ = std::thread([this] { serve(); });
}

// stopping_ is set first so serve's wait ends. join comes before close so the thread never polls a
// closed descriptor.
HttpsServer::~HttpsServer() {
  stopping_ = true;
  thread_.join();
  close(listener_);
}

// Connections are handled one after another on this thread; a failed accept is skipped.
void HttpsServer::serve() {
  while (waitReadable(listener_, stopping_)) {
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    answer(client);
    close(client);
  }
}

void HttpsServer::answer(int client) {
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(tls_->context.get()), SSL_free);
  SSL_set_fd(ssl.get(), client);
  // A failed handshake clears OpenSSL's error queue so later calls on this thread don't report it,
  // then drops the connection.
  if (SSL_accept(ssl.get()) != 1) {
    ERR_clear_error();
    return;
  }
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the headers; any request body is ignored. A failed or
  // closed read drops the connection without counting it.
  while (request.find("\r\n\r\n") == std::string::npos) {
    int n = SSL_read(ssl.get(), buffer, sizeof buffer);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  // Counted once the headers are complete, before the handler runs.
  ++requests_;
  // The target is the text between the first two spaces of the request line: "GET /a?b HTTP/1.1"
  // gives "/a?b".
  auto firstSpace = request.find(' ');
  auto secondSpace = request.find(' ', firstSpace + 1);
  auto reply = handler_(request.substr(firstSpace + 1, secondSpace - firstSpace - 1));
  if (reply.stall) {
    // Holds the connection open until the client gives up or the test ends.
    pollfd entry{client, POLLIN, 0};
    // poll returns non-zero once the client sends data, closes or errors, and the loop also stops
    // when the test ends.
    while (!stopping_.load() && poll(&entry, 1, kPollMs) == 0) {
    }
    return;
  }
  // The exact Content-Length and Connection: close tell the client where the body ends; head and
  // body go out in one SSL_write.
  std::string head =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonOf(reply.status) +
      "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(reply.body.size()) +
      "\r\nConnection: close\r\n\r\n";
  std::string whole = head + reply.body;
  SSL_write(ssl.get(), whole.data(), static_cast<int>(whole.size()));
  SSL_shutdown(ssl.get());
}

// Builds a tree with a control file and a payload file, then packs it uncompressed (-Znone) so the
// payload bytes are stored as written.
std::string makeDebianPackage(const std::filesystem::path& folder, const std::string& version,
                              std::size_t payloadBytes) {
  auto root = folder / ("paquet-" + version);
  std::filesystem::create_directories(root / "DEBIAN");
  std::filesystem::create_directories(root / "usr/share/kuvela-test");
  writeFile(root / "DEBIAN/control", "Package: kuvela-test\nVersion: " + version +
                                         "\nArchitecture: all\nMaintainer: KUVELA <test@kuvela.example>\n"
                                         "Description: paquet d'essai\n");
  std::string payload;
  // Each byte is a fixed function of its index, so the same size always gives the same payload.
  for (std::size_t i = 0; i < payloadBytes; ++i)
    payload.push_back(static_cast<char>((i * 7919 + i / 13) & 0xff));
  writeFile(root / "usr/share/kuvela-test/contenu.bin", payload);
  auto output = folder / ("kuvela-test_" + version + ".deb");
  auto result = platform::runProcess(
      {"dpkg-deb", "--root-owner-group", "-Znone", "--build", root.string(), output.string()},
      platform::Capture::OutputAndError);
  // A failed build throws with dpkg-deb's standard error.
  if (result.exitCode != 0) throw std::runtime_error("dpkg-deb: " + result.standardError);
  return readFile(output);
}

}  // namespace kuvela::testing
