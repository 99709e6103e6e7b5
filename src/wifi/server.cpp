#include "wifi/server.hpp"

#include <algorithm>
#include <chrono>

#include "platform/socket.hpp"
#include "wifi/exchange.hpp"
#include "wifi/routes.hpp"
#include "wifi/sessions.hpp"
#include "wifi/state_file.hpp"

namespace kuvela::wifi {

namespace {

constexpr int kSocketTimeoutMs = 5000;
// A device that trickles its request byte by byte still lets go of its thread.
constexpr auto kRequestDeadline = std::chrono::seconds(20);
// The accept loop looks at the running flag at least this often.
constexpr int kAcceptPollMs = 30;
// Connections beyond this wait in the listen backlog until one ends.
constexpr std::size_t kMaxConnectionThreads = 128;

Json statusOf(WifiState& state, bool active) {
  return Json{{"actif", active},
              {"ip", state.ip},
              {"port", state.port},
              {"url_base", active ? "http://" + state.ip + ":" + std::to_string(state.port) : std::string()},
              {"sessions", activeSessions(state)},
              {"revision", state.revision}};
}

void serveConnection(platform::Socket socket, WifiRuntime& runtime) {
  auto deadline = std::chrono::steady_clock::now() + kRequestDeadline;
  auto read = [&](char* buffer, std::size_t size) -> std::size_t {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    return socket.receive(buffer, size,
                          static_cast<int>(std::min<std::int64_t>(left.count(), kSocketTimeoutMs)));
  };
  auto request = readRequest(read);
  if (!request) return;
  request->clientAddress = socket.peerAddress();
  Response response = dispatch(*request, runtime);
  socket.sendAll(serialise(response), kSocketTimeoutMs);
}

bool waitForFreeSlot(WifiRuntime& runtime) {
  std::unique_lock lock(runtime.connectionsMutex);
  while (runtime.activeConnections >= static_cast<int>(kMaxConnectionThreads)) {
    runtime.connectionsChanged.wait_for(lock, std::chrono::milliseconds(kAcceptPollMs));
    if (!runtime.running) return false;
  }
  return true;
}

// Serves waiting connections one after the other, until the runtime closes
// and nothing waits any more.
void connectionThread(WifiRuntime& runtime) {
  std::unique_lock lock(runtime.connectionsMutex);
  while (true) {
    ++runtime.idleThreads;
    runtime.connectionWaiting.wait(lock, [&] { return !runtime.waiting.empty() || runtime.closing; });
    --runtime.idleThreads;
    if (runtime.waiting.empty()) break;
    platform::Socket socket = std::move(runtime.waiting.front());
    runtime.waiting.pop_front();
    lock.unlock();
    try {
      serveConnection(std::move(socket), runtime);
    } catch (...) {
      // A failed answer (memory, a thread resource) only loses this connection.
    }
    lock.lock();
    --runtime.activeConnections;
    runtime.connectionsChanged.notify_all();
  }
}

// Wakes an idle connection thread, or starts one when none is idle. The
// wake-up happens after the lock is released, so the woken thread does not
// block on it at once. Runs on the accept thread, the only one that starts
// connection threads.
void handOver(platform::Socket socket, WifiRuntime& runtime) {
  bool startThread = false;
  {
    std::lock_guard lock(runtime.connectionsMutex);
    ++runtime.activeConnections;
    runtime.waiting.push_back(std::move(socket));
    startThread = static_cast<int>(runtime.waiting.size()) > runtime.idleThreads &&
                  runtime.connectionThreads.size() < kMaxConnectionThreads;
  }
  if (!startThread) {
    runtime.connectionWaiting.notify_one();
    return;
  }
  try {
    runtime.connectionThreads.emplace_back(connectionThread, std::ref(runtime));
  } catch (const std::system_error&) {
    // Waiting connections go to the threads already running; with none, they are dropped.
    std::lock_guard lock(runtime.connectionsMutex);
    if (runtime.connectionThreads.empty()) {
      runtime.activeConnections -= static_cast<int>(runtime.waiting.size());
      runtime.waiting.clear();
    }
  }
}

void acceptLoop(platform::Socket listener, WifiRuntime& runtime) {
  while (runtime.running) {
    if (!waitForFreeSlot(runtime)) break;
    platform::Socket connection = platform::acceptConnection(listener, kAcceptPollMs);
    if (connection.valid()) handOver(std::move(connection), runtime);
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

WifiRuntime::WifiRuntime(AssetLookup lookup) : assets(std::move(lookup)) {}

WifiRuntime::~WifiRuntime() {
  running = false;
  if (acceptThread.joinable()) acceptThread.join();
  {
    std::lock_guard lock(connectionsMutex);
    closing = true;
  }
  connectionWaiting.notify_all();
  for (auto& thread : connectionThreads) thread.join();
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
    }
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
