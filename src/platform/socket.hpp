#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kuvela::platform {

// An owned socket, closed when the object goes away. The handle is wide
// enough for every system's sockets; -1 means none.
class Socket {
 public:
  Socket() = default;
  explicit Socket(std::intptr_t fd) : fd_(fd) {}
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool valid() const { return fd_ >= 0; }
  std::intptr_t fd() const { return fd_; }

  // Waits at most timeoutMs for data, then reads what is there (up to size
  // bytes). Zero means end of stream, time-out or error alike.
  std::size_t receive(char* buffer, std::size_t size, int timeoutMs);

  // Sends every byte unless the peer goes away or a send waits longer than
  // timeoutMs; failures are not reported because nobody could act on them.
  void sendAll(std::string_view data, int timeoutMs);

  // Dotted IPv4 (or IPv6 text) of the connected peer, empty when unknown.
  std::string peerAddress() const;

  // Ends both directions at once: a thread waiting on this socket wakes up
  // and reads the end of the stream. The descriptor stays open.
  void shutdownBoth();
  // Ends the sending direction: the peer reads the end of the stream and
  // may still send.
  void shutdownSend();

 private:
  std::intptr_t fd_ = -1;
};

struct SocketResult {
  Socket socket;
  std::string error;  // the system's text when socket is not valid
};

// A non-blocking TCP listener on all IPv4 interfaces; port 0 lets the system choose.
SocketResult listenTcp(std::uint16_t port);

// The port a bound socket actually holds.
std::optional<std::uint16_t> localPort(const Socket& socket, std::string& error);

bool makeNonBlocking(Socket& socket, std::string& error);

struct Accepted {
  Socket connection;    // valid when a connection was taken
  bool failed = false;  // the system refused to accept (descriptors or buffers exhausted...)
};

// Waits up to timeoutMs for a pending connection on a non-blocking listener
// and takes it. Neither valid nor failed: nothing came in time.
Accepted acceptConnection(const Socket& listener, int timeoutMs);

// The local IPv4 address the system would use to reach ipv4:port. A UDP
// connect only chooses the route; nothing is sent.
std::optional<std::string> outgoingAddressTowards(const std::string& ipv4, std::uint16_t port);

// Text of the last system error.
std::string lastErrorText();

}  // namespace kuvela::platform
