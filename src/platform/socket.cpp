/*
 * Wraps POSIX sockets. Socket owns one descriptor, can only be moved, and closes it when
 * destroyed. Every wait goes through poll with a timeout in milliseconds. A timeout, a closed peer
 * and an error all end a receive, send or accept quietly rather than with an exception. listenTcp
 * binds a TCP port on all IPv4 interfaces. outgoingAddressTowards finds which local IPv4 address
 * the system would use to reach a given peer.
 */
#include "platform/socket.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kuvela::platform {

namespace {

// True only when poll reports the event within the timeout; a timeout or an error gives false.
// EINTR starts a new wait with the full timeout again.
bool waitFor(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

sockaddr_in ipv4Address(const std::string& ip, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
  return address;
}

}  // namespace

std::string lastErrorText() { return std::strerror(errno); }

Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left at -1, so only one of the two objects ever closes the descriptor.
Socket::Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

// The self-check keeps a self-move from closing the descriptor it is about to keep.
Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// Answers 0 on timeout, end of stream and error alike, so the count alone cannot tell them apart.
std::size_t Socket::receive(char* buffer, std::size_t size, int timeoutMs) {
  if (!waitFor(fd_, POLLIN, timeoutMs)) return 0;
  ssize_t count;
  do {
    count = ::recv(fd_, buffer, size, 0);
  } while (count < 0 && errno == EINTR);
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void Socket::sendAll(std::string_view data, int timeoutMs) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE. MSG_DONTWAIT
    // returns EAGAIN on a full send buffer, so each stall waits at most timeoutMs; the limit
    // applies per wait, not to the whole send.
    ssize_t count = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count > 0) {
      data.remove_prefix(static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitFor(fd_, POLLOUT, timeoutMs)) return;
    } else {
      // Any other error, or a send of 0, ends the send with part of the data unsent and nothing
      // reported.
      return;
    }
  }
}

// Answers empty text when getpeername fails or the family is neither IPv4 nor IPv6.
std::string Socket::peerAddress() const {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof(text));
  } else if (address.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof(text));
  }
  return text;
}

void Socket::shutdownBoth() {
  // Ends traffic both ways while the descriptor stays open; shutdownSend below stops only sending,
  // so the peer reads end of stream and we can still receive.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void Socket::shutdownSend() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

SocketResult listenTcp(std::uint16_t port) {
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return {Socket(), lastErrorText()};
  int yes = 1;
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in address = ipv4Address("0.0.0.0", port);
  if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(socket.fd(), SOMAXCONN) != 0) {
    return {Socket(), lastErrorText()};
  }
  return {std::move(socket), {}};
}

std::optional<std::uint16_t> localPort(const Socket& socket, std::string& error) {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = lastErrorText();
    return std::nullopt;
  }
  // The port comes back in network order and is converted to host order.
  return ntohs(address.sin_port);
}

bool makeNonBlocking(Socket& socket, std::string& error) {
  // Keeps the flags already set and only adds O_NONBLOCK.
  int flags = ::fcntl(socket.fd(), F_GETFL, 0);
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
    error = lastErrorText();
    return false;
  }
  return true;
}

Accepted acceptConnection(const Socket& listener, int timeoutMs) {
  // A timeout answers a default Accepted with no socket.
  if (!waitFor(listener.fd(), POLLIN, timeoutMs)) return {};
  int fd;
  do {
    fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return {Socket(fd), false};
  // Another waiter took it, or the peer gave up before we got to it.
  bool gone = errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED;
  // The flag is raised only for errors other than these three, so a lost race or a peer that gave
  // up is not counted as a failure.
  return {Socket(), !gone};
}

std::optional<std::string> outgoingAddressTowards(const std::string& ipv4, std::uint16_t port) {
  Socket socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return std::nullopt;
  sockaddr_in any = ipv4Address("0.0.0.0", 0);
  if (::bind(socket.fd(), reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0) return std::nullopt;
  sockaddr_in target = ipv4Address(ipv4, port);
  if (::connect(socket.fd(), reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) return std::nullopt;
  sockaddr_in local{};
  socklen_t length = sizeof(local);
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      local.sin_family != AF_INET) {
    return std::nullopt;
  }
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text));
  return std::string(text);
}

}  // namespace kuvela::platform
