#include "wifi/server.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/memory.hpp"
#include "platform/socket.hpp"
#include "wifi/intake.hpp"
#include "wifi/limits.hpp"
#include "wifi/routes.hpp"
#include "wifi/session_rules.hpp"
#include "wifi/snapshot.hpp"
#include "wifi/state_file.hpp"

namespace kuvela::wifi {

namespace {

using limits::kSocketTimeoutMs;

Json statusOf(WifiState& state, bool active) {
  return Json{{"actif", active},
              {"ip", state.ip},
              {"port", state.port},
              {"url_base", active ? "http://" + state.ip + ":" + std::to_string(state.port) : std::string()},
              {"sessions", activeSessions(state)},
              {"revision", state.revision}};
}

// A body left unread (refused, or of a route that takes none) is still on
// its way: closing at once would reset the connection, and the device could
// lose the answer. It is read and dropped for a moment first.
void discardUnreadBody(platform::Socket& socket) {
  socket.shutdownSend();
  auto deadline = std::chrono::steady_clock::now() + limits::kDiscardDeadline;
  char buffer[limits::kReadChunk];
  std::size_t discarded = 0;
  while (discarded < limits::kMaxDiscarded) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    std::size_t got = socket.receive(buffer, sizeof(buffer), static_cast<int>(left.count()));
    if (got == 0) return;
    discarded += got;
  }
}

// A device that trickles its head, or its whole request, byte by byte still
// lets go of its thread by the deadline.
void serveConnection(platform::Socket& socket, const std::string& address, WifiRuntime& runtime) {
  auto started = std::chrono::steady_clock::now();
  auto read = [&](char* buffer, std::size_t size, ReadPhase phase) -> std::size_t {
    auto deadline = started + (phase == ReadPhase::Head ? limits::kHeadDeadline : limits::kRequestDeadline);
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    return socket.receive(buffer, size,
                          static_cast<int>(std::min<std::int64_t>(left.count(), kSocketTimeoutMs)));
  };
  auto request = readHead(read);
  if (!request) return;
  request->clientAddress = address;
  Response response = answerRequest(*request, read, runtime);
  socket.sendAll(serialise(response), kSocketTimeoutMs);
  if (request->body.size() < request->contentLength) discardUnreadBody(socket);
}

void acceptLoop(platform::Socket listener, WifiRuntime& runtime) {
  while (runtime.running) {
    if (!runtime.connections.waitForRoom(runtime.running)) break;
    auto accepted = platform::acceptConnection(listener, limits::kAcceptPollMs);
    if (accepted.failed) {
      // Out of descriptors or buffers: the connection stays pending and the
      // listener keeps saying so, so waiting on it again would spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(limits::kAcceptFailurePauseMs));
    } else if (accepted.connection.valid()) {
      std::string address = accepted.connection.peerAddress();
      runtime.connections.admit(std::move(accepted.connection), std::move(address));
    }
  }
}

platform::SocketResult bindListener(std::uint16_t firstPort) {
  std::uint32_t end = std::min<std::uint32_t>(firstPort + 10u, 65535u);
  for (std::uint32_t port = firstPort; port < end; ++port) {
    auto result = platform::listenTcp(static_cast<std::uint16_t>(port));
    if (result.socket.valid()) return result;
  }
  return platform::listenTcp(0);
}

bool usableAnnouncedAddress(const std::string& ip) {
  return ip != "0.0.0.0" && ip.rfind("127.", 0) != 0 && ip.rfind("169.254.", 0) != 0;
}

}  // namespace

WifiRuntime::WifiRuntime(AssetLookup lookup)
    : assets(std::move(lookup)),
      connections([this](platform::Socket& connection, const std::string& address) {
        serveConnection(connection, address, *this);
      }) {}

WifiRuntime::~WifiRuntime() {
  running = false;
  if (acceptThread.joinable()) acceptThread.join();
  connections.close();
}

std::string announcedAddress() {
  static const char* kTargets[] = {"192.168.1.1", "192.168.0.1", "192.168.137.1", "192.168.43.1",
                                   "10.0.0.1",    "172.16.0.1",  "8.8.8.8"};
  for (const char* target : kTargets) {
    auto address = platform::outgoingAddressTowards(target, 80);
    if (address && usableAnnouncedAddress(*address)) return *address;
  }
  return "127.0.0.1";
}

WifiResult startServer(WifiRuntime& runtime, std::int64_t port, const std::string& snapshotJson) {
  if (port < 0 || port > 65535)
    return {false, nullptr, "Impossible d'ouvrir le port Wi-Fi local : port invalide"};
  if (auto snapshot = parseJson(snapshotJson)) {
    Json replaced;
    {
      std::lock_guard lock(runtime.mutex);
      replaced = applySnapshot(runtime.state, std::move(*snapshot));
      restoreStateFile(runtime.state);
      // Changes restored from the file stay visible until the owner's page holds them.
      replayPending(runtime.state);
      // What the file brought back was never noted as changes: devices take
      // the whole snapshot once.
      runtime.state.changes.startOver(runtime.state.revision);
      writeStateFile(runtime.state);
    }
    flushStateFile(runtime.state);
    releaseInBackground(std::move(replaced));
  }
  if (runtime.running) {
    std::lock_guard lock(runtime.mutex);
    return {true, compact(statusOf(runtime.state, true)), {}};
  }
  // The accept thread of a previous start lets its port go within one poll.
  if (runtime.acceptThread.joinable()) runtime.acceptThread.join();

  auto listener = bindListener(port == 0 ? kDefaultPort : static_cast<std::uint16_t>(port));
  if (!listener.socket.valid())
    return {false, nullptr, "Impossible d'ouvrir le port Wi-Fi local : " + listener.error};
  std::string error;
  auto boundPort = platform::localPort(listener.socket, error);
  if (!boundPort) return {false, nullptr, "Adresse locale indisponible : " + error};
  if (!platform::makeNonBlocking(listener.socket, error)) {
    return {false, nullptr, "Configuration socket impossible : " + error};
  }
  std::string ip = announcedAddress();
  // Connection threads each read bodies of up to 4 MiB: memory freed after
  // a burst of them must not stay with the process.
  platform::releaseLargeBlocksWhenFreed();
  {
    std::lock_guard lock(runtime.mutex);
    runtime.state.ip = ip;
    runtime.state.port = *boundPort;
  }
  runtime.running = true;
  runtime.acceptThread = std::thread(acceptLoop, std::move(listener.socket), std::ref(runtime));
  std::lock_guard lock(runtime.mutex);
  return {true, compact(statusOf(runtime.state, true)), {}};
}

void stopServer(WifiRuntime& runtime) { runtime.running = false; }

Json serverStatus(WifiRuntime& runtime) {
  std::lock_guard lock(runtime.mutex);
  return statusOf(runtime.state, runtime.running);
}

}  // namespace kuvela::wifi
