/*
 * Implements the portable socket interface on Winsock. Each socket is made through newSocket,
 * which first starts Winsock. Reads, writes and accepts first wait with WSAPoll, so every blocking
 * step is bounded by a time-out. A listener comes from listenTcp, is made non-blocking with
 * makeNonBlocking, and is then polled by acceptConnection; its port can be read with localPort.
 */
#include "platform/socket.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "platform/windows/wide.hpp"

namespace kuvela::platform {
namespace {

// Winsock needs one start-up per process before any socket call.
void ensureWinsock() {
  // The lambda runs once per process, and the language serialises the first calls. If WSAStartup
  // fails, the exception propagates and the next call tries again.
  static const bool started = [] {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("Winsock unavailable");
    return true;
  }();
  (void)started;
}

SOCKET native(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

// A positive count also covers error and hang-up states; the recv or send that follows reports
// them.
bool waitFor(std::intptr_t handle, short events, int timeoutMs) {
  WSAPOLLFD entry{native(handle), events, 0};
  return WSAPoll(&entry, 1, timeoutMs) > 0;
}

sockaddr_in ipv4Address(const std::string& ip, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port is stored in network byte order.
  address.sin_port = htons(port);
  inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
  return address;
}

// Not inherited by the programs the host starts (transfer tool, opener).
Socket newSocket(int type, int protocol) {
  ensureWinsock();
  return Socket(static_cast<std::intptr_t>(WSASocketW(AF_INET, type, protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)));
}

}  // namespace

// Reads Winsock's own error slot, so it only makes sense right after a failing Winsock call.
std::string lastErrorText() { return windows::errorText(static_cast<DWORD>(WSAGetLastError())); }

Socket::~Socket() {
  if (valid()) closesocket(native(fd_));
}

// The source is left at -1, so only one object ever closes the socket.
Socket::Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Socket& Socket::operator=(Socket&& other) noexcept {
  // A self-move would otherwise close the socket and keep its dead handle.
  if (this != &other) {
    if (valid()) closesocket(native(fd_));
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::size_t Socket::receive(char* buffer, std::size_t size, int timeoutMs) {
  if (!waitFor(fd_, POLLRDNORM, timeoutMs)) return 0;
  // Sizes above INT_MAX are clamped. Both 0 (end of stream) and SOCKET_ERROR map to 0.
  int count = recv(native(fd_), buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// The socket may be blocking or not: a full send buffer shows as
// WSAEWOULDBLOCK only on a non-blocking one, so wait for room first.
void Socket::sendAll(std::string_view data, int timeoutMs) {
  // Each wait gets the full timeoutMs, so a slow peer that keeps draining can keep this loop going
  // well past one time-out.
  while (!data.empty()) {
    if (!waitFor(fd_, POLLWRNORM, timeoutMs)) return;
    int count = send(native(fd_), data.data(), static_cast<int>(std::min<std::size_t>(data.size(), INT_MAX)), 0);
    if (count > 0) {
      data.remove_prefix(static_cast<std::size_t>(count));
    } else if (count == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      continue;
    } else {
      return;
    }
  }
}

std::string Socket::peerAddress() const {
  sockaddr_storage address{};
  int length = sizeof(address);
  if (getpeername(native(fd_), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof(text));
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof(text));
  }
  // For any other address family the buffer stays empty, and so does the answer.
  return text;
}

void Socket::shutdownBoth() {
  if (valid()) shutdown(native(fd_), SD_BOTH);
}

void Socket::shutdownSend() {
  if (valid()) shutdown(native(fd_), SD_SEND);
}

// SO_EXCLUSIVEADDRUSE: on this system SO_REUSEADDR would let another program
// bind the same port and take the connections.
SocketResult listenTcp(std::uint16_t port) {
  Socket socket = newSocket(SOCK_STREAM, IPPROTO_TCP);
  if (!socket.valid()) return {Socket(), lastErrorText()};
  BOOL yes = TRUE;
  setsockopt(native(socket.fd()), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof(yes));
  sockaddr_in address = ipv4Address("0.0.0.0", port);
  if (bind(native(socket.fd()), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(native(socket.fd()), SOMAXCONN) != 0) {
    return {Socket(), lastErrorText()};
  }
  return {std::move(socket), {}};
}

std::optional<std::uint16_t> localPort(const Socket& socket, std::string& error) {
  sockaddr_in address{};
  int length = sizeof(address);
  if (getsockname(native(socket.fd()), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = lastErrorText();
    return std::nullopt;
  }
  // Converts the port from network order, for example after listenTcp(0).
  return ntohs(address.sin_port);
}

bool makeNonBlocking(Socket& socket, std::string& error) {
  u_long yes = 1;
  if (ioctlsocket(native(socket.fd()), FIONBIO, &yes) != 0) {
    error = lastErrorText();
    return false;
  }
  return true;
}

// An accepted socket inherits the listener's non-blocking mode; the
// connection code expects a blocking one, as on the other systems.
Accepted acceptConnection(const Socket& listener, int timeoutMs) {
  // A time-out gives an empty result that is neither valid nor failed.
  if (!waitFor(listener.fd(), POLLRDNORM, timeoutMs)) return {};
  SOCKET accepted = accept(native(listener.fd()), nullptr, nullptr);
  if (accepted != INVALID_SOCKET) {
    u_long no = 0;
    ioctlsocket(accepted, FIONBIO, &no);
    // Started programs do not inherit the accepted connection.
    SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
    return {Socket(static_cast<std::intptr_t>(accepted)), false};
  }
  // Another waiter took it, or the peer gave up before we got to it.
  int error = WSAGetLastError();
  // These errors mean the connection is gone, so they count as "nothing came"; any other error is
  // reported as failed.
  bool gone = error == WSAEWOULDBLOCK || error == WSAECONNRESET || error == WSAECONNABORTED;
  return {Socket(), !gone};
}

// The socket is bound to any address with port 0, and the UDP connect then fixes a route.
// getsockname then shows the local address the system chose. Any failed step answers nullopt.
std::optional<std::string> outgoingAddressTowards(const std::string& ipv4, std::uint16_t port) {
  Socket socket = newSocket(SOCK_DGRAM, IPPROTO_UDP);
  if (!socket.valid()) return std::nullopt;
  sockaddr_in any = ipv4Address("0.0.0.0", 0);
  if (bind(native(socket.fd()), reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) return std::nullopt;
  sockaddr_in target = ipv4Address(ipv4, port);
  if (connect(native(socket.fd()), reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) return std::nullopt;
  sockaddr_in local{};
  int length = sizeof(local);
  // A result that is not IPv4 is treated as no answer.
  if (getsockname(native(socket.fd()), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      local.sin_family != AF_INET) {
    return std::nullopt;
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text));
  return std::string(text);
}

}  // namespace kuvela::platform
