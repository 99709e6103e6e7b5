/*
 * Test helpers that drive the Wi-Fi server over real loopback TCP and as a child process. The get
 * and post helpers build raw HTTP/1.1 text and hand it to sendRaw, which connects through
 * connectLoopback from a chosen source address, half-closes, reads until the peer closes and
 * splits the reply into head and body. secretHash makes the hex digests used both in
 * teamSnapshot's fixture accounts and in signIn, so both rely on the same kSalt. ServerTest points
 * XDG_DATA_HOME at a fresh folder and installs a clock the test moves before startWith runs the
 * server; TearDown stops the server, then deletes the folder. ServerProcess spawns the serve
 * binary on pipes and trades one line per command.
 */
#include "support.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

#include "wifi/server.hpp"

namespace kuvela::wifi::testing_support {

Json HttpReply::json() const { return Json::parse(body); }

std::string HttpReply::header(const std::string& name) const {
  // The search includes the leading CRLF, so the status line never matches and matching is
  // case-sensitive; the last header still ends in CRLF because sendRaw keeps it in head.
  auto at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  // Skips the CRLF and the ": " around the name; for "Content-Type" (12 characters) the value
  // starts 16 characters past the match.
  at += name.size() + 4;
  return head.substr(at, head.find("\r\n", at) - at);
}

int connectLoopback(std::uint16_t port, const std::string& from) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port is chosen at connect, as without a bind: thousands of short
  // connections do not run out of ports held in TIME_WAIT.
  int yes = 1;
  ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof(yes));
  sockaddr_in source{};
  source.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
  // Binding to `from` makes the server see the connection coming from that loopback address.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)) != 0) {
    ::close(fd);
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until recv returns 0 (peer closed) or -1 (error or the SO_RCVTIMEO limit), so a timeout
// yields whatever arrived before it.
std::string receiveAll(int fd) {
  std::string received;
  char buffer[65536];
  ssize_t count;
  while ((count = ::recv(fd, buffer, sizeof(buffer), 0)) > 0)
    received.append(buffer, static_cast<std::size_t>(count));
  return received;
}

HttpReply sendRaw(std::uint16_t port, const std::string& bytes, const std::string& from) {
  HttpReply reply;
  int fd = connectLoopback(port, from);
  // A refused connect leaves answered false and status 0.
  if (fd < 0) return reply;
  // Bounds each receive to 10 seconds when the server never closes the connection.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE; the
    // loop also resumes partial sends.
    ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0) break;
    sent += static_cast<std::size_t>(count);
  }
  ::shutdown(fd, SHUT_WR);
  std::string received = receiveAll(fd);
  ::close(fd);
  auto headEnd = received.find("\r\n\r\n");
  // Without a blank line ending the head, the reply counts as unanswered.
  if (headEnd == std::string::npos) return reply;
  reply.answered = true;
  // Keeps the CRLF of the last header, which header() relies on.
  reply.head = received.substr(0, headEnd + 2);
  reply.body = received.substr(headEnd + 4);
  // Reads the code after "HTTP/1.1 ": in "HTTP/1.1 404 Not Found", characters 9 to 11 are "404".
  reply.status = std::atoi(received.substr(9, 3).c_str());
  return reply;
}

HttpReply get(std::uint16_t port, const std::string& target, const std::string& token,
              const std::string& from) {
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // An empty token sends no Authorization header at all.
  if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
  return sendRaw(port, request + "\r\n", from);
}

HttpReply post(std::uint16_t port, const std::string& target, const Json& body, const std::string& token,
               const std::string& from) {
  std::string text = body.dump();
  std::string request =
      "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
  // Content-Length counts bytes of the dumped text, so "é" counts as 2.
  request += "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
  return sendRaw(port, request, from);
}

std::string secretHash(const std::string& secret, const std::string& saltHex) {
  std::vector<unsigned char> salt;
  // Takes two hex digits per byte, dropping a trailing odd digit; kSalt's 32 digits give 16 bytes.
  for (std::size_t i = 0; i + 1 < saltHex.size(); i += 2) {
    salt.push_back(static_cast<unsigned char>(std::stoi(saltHex.substr(i, 2), nullptr, 16)));
  }
  unsigned char out[32];
  PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                    static_cast<int>(salt.size()), 1000, EVP_sha256(), sizeof(out), out);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : out) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0f]);
  }
  return hex;
}

namespace {

Json account(const std::string& id, const std::string& identifier, const std::string& role, bool active,
             bool firstAccess, bool withPassword) {
  // Every account built here has PIN "123456" and, with a password, "secret1", the defaults of
  // signIn.
  Json entry = {{"id", id},
                {"identifiant", identifier},
                {"nom_affiche", identifier},
                {"nom_complet", "Nom de " + identifier},
                {"role", role},
                {"sel_hex", kSalt},
                {"pin_hash_hex", secretHash("123456", kSalt)},
                {"actif", active},
                {"premier_acces", firstAccess},
                {"telephone_whatsapp", "+225"},
                {"cree_le", "2026-11-29T08:15:30.123Z"}};
  // Without this field the account has a PIN only, as for a6 below.
  if (withPassword) entry["mot_de_passe_hash_hex"] = secretHash("secret1", kSalt);
  return entry;
}

Json invitation(const std::string& code, const std::string& accountId, const std::string& identifier,
                std::int64_t expiry) {
  // expire_le_ms is an absolute millisecond time compared with the test's clock.
  return {{"code", code},
          {"collaborateur_id", accountId},
          {"identifiant", identifier},
          {"nom_complet", "Nom de " + identifier},
          {"statut", "active"},
          {"expire_le_ms", expiry}};
}

}  // namespace

Json teamSnapshot(std::int64_t nowMs) {
  return {{"app_nom", "Kuvela Centre Soins Pro"},
          {"app_version", "2.1.0"},
          {"identifiant_paquet", "com.kuvela.centre_soins"},
          {"structure", {{"nomOrganisme", "Centre de Santé Espoir"}}},
          {"comptes",
           {{{"id", "owner"},
             {"identifiant", "Patron"},
             {"role", "proprietaire"},
             {"actif", true},
             {"sel_hex", kSalt},
             {"pin_hash_hex", secretHash("123456", kSalt)}},
            account("a1", "awa", "gestionnaire", true, false, true),
            account("a2", "bintou", "operateur", true, false, true),
            account("a3", "chantal", "lecteur", true, false, true),
            account("a4", "denis", "operateur", true, true, true),
            account("a5", "emile", "gestionnaire", false, false, true),
            account("a6", "fatou", "gestionnaire", true, false, false)}},
          {"invitations",
           {invitation("123456", "a4", "denis", nowMs + 900000),
            invitation("654321", "a5", "emile", nowMs + 900000),
            invitation("111111", "a2", "bintou", nowMs - 1)}},
          {"tables",
           {{"consultations",
             {{{"id", "c1"},
               {"patient", "Kone"},
               {"version_enregistrement", 3},
               {"cree_le", "2026-11-01T08:00:00.000Z"}}}},
            {"pharmacie", Json::array()}}},
          {"tombstones", Json::array()}};
}

AssetLookup pageAssets() {
  return [](const std::string& path) -> std::optional<StaticFile> {
    // Built once on the first lookup and shared by later calls.
    static const std::map<std::string, StaticFile> kFiles = {
        {"index.html", {kPage, "text/html; charset=utf-8"}},
        {"assets/app.js", {"console.log(1)", "application/javascript; charset=utf-8"}}};
    // "settings" tries "settings", "settings.html", "settings/index.html" and then "index.html";
    // since index.html is in the map, every path finds a file.
    for (const auto& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
      if (auto found = kFiles.find(candidate); found != kFiles.end()) return found->second;
    }
    return std::nullopt;
  };
}

void ServerTest::SetUp() {
  // The pid and a random number keep folders of concurrent test processes apart.
  dataFolder = std::filesystem::temp_directory_path() /
               ("kuvela-wifi-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
  std::filesystem::create_directories(dataFolder);
  ::setenv("XDG_DATA_HOME", dataFolder.c_str(), 1);
  // The clock is installed under the runtime mutex, and it reads the atomic `now` so advance()
  // takes effect at once.
  std::lock_guard lock(runtime.mutex);
  runtime.state.clock = [this] { return now.load(); };
}

void ServerTest::TearDown() {
  // The server is stopped before the folder it stores state in is deleted.
  stopServer(runtime);
  std::filesystem::remove_all(dataFolder);
}

void ServerTest::startWith(const Json& snapshot, std::uint16_t requestedPort) {
  auto started = startServer(runtime, requestedPort, snapshot.dump());
  // ASSERT_TRUE returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  ASSERT_TRUE(started.ok) << started.error;
  // The port actually bound comes back inside a JSON string in the result's value.
  port = Json::parse(started.value.get<std::string>())["port"].get<std::uint16_t>();
}

std::string ServerTest::signIn(const std::string& identifier, const std::string& pin,
                               const std::string& password) {
  auto reply = post(port, "/api/wifi/login",
                    {{"identifiant", identifier},
                     {"pin_hash_hex", secretHash(pin, kSalt)},
                     {"mot_de_passe_hash_hex", secretHash(password, kSalt)},
                     {"device_label", "Téléphone de " + identifier}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  // A failed sign-in yields an empty token, so later requests go out without Authorization.
  return reply.status == 200 ? reply.json()["token"].get<std::string>() : std::string();
}

std::filesystem::path ServerTest::stateFile() const {
  // The folder matches identifiant_paquet in teamSnapshot under the XDG_DATA_HOME set in SetUp.
  return dataFolder / "KUVELA" / "com.kuvela.centre_soins" / "wifi_state.json";
}

ServerProcess::ServerProcess(const std::filesystem::path& dataFolder,
                             const std::vector<std::string>& wrapper) {
  int toChild[2];
  int fromChild[2];
  // O_CLOEXEC keeps stray pipe ends out of the child; the dup2 copies on stdin and stdout stay
  // open there.
  if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  // Wrapper arguments come first, so posix_spawnp resolves the wrapper's first word through PATH.
  std::vector<std::string> argv = wrapper;
  argv.push_back(KUVELA_WIFI_SERVE);
  std::vector<char*> pointers;
  for (auto& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  std::string data = "XDG_DATA_HOME=" + dataFolder.string();
  // The child's environment holds only XDG_DATA_HOME.
  std::vector<char*> environment = {data.data(), nullptr};
  ::posix_spawnp(&pid_, pointers[0], &actions, nullptr, pointers.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  input_ = toChild[1];
  output_ = ::fdopen(fromChild[0], "r");
}

ServerProcess::~ServerProcess() {
  // Closing stdin ends the child's input loop; after 30 seconds it is killed instead.
  closeInput();
  if (!waitForExit(std::chrono::seconds(30))) kill();
  if (output_ != nullptr) std::fclose(output_);
}

Json ServerProcess::command(const std::string& line) {
  std::string text = line + "\n";
  // A short or failed write yields a null answer.
  if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return nullptr;
  char* answer = nullptr;
  std::size_t capacity = 0;
  ssize_t length = ::getline(&answer, &capacity, output_);
  Json parsed = length > 0
                    ? Json::parse(std::string(answer, static_cast<std::size_t>(length)), nullptr, false)
                    : Json(nullptr);
  std::free(answer);
  return parsed;
}

void ServerProcess::closeInput() {
  if (input_ >= 0) ::close(input_);
  // Resetting to -1 makes repeated calls harmless.
  input_ = -1;
}

bool ServerProcess::waitForExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return true;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // Polled every 10 ms; once reaped, pid_ becomes -1 so later waits return true and kill() does
    // nothing.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void ServerProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace kuvela::wifi::testing_support
