/*
 * Drives the server's HTTP layer. It sends raw requests through sendRaw or byte by byte over a
 * socket and checks status, headers and body. It covers starting, restarting and stopping,
 * including port selection. It checks page and asset serving from a dist folder, including paths
 * that try to leave it. It also calls parseContentLength, decodeComponent and readRequest
 * directly. FramingTest cases start through ServerTest's startWith; the ServerStart and PageFiles
 * tests build their own WifiRuntime, and PageFiles restores the working directory it changes.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "support.hpp"
#include "wifi/http.hpp"
#include "wifi/limits.hpp"
#include "wifi/server.hpp"

namespace kuvela::wifi {
namespace {

using namespace testing_support;

// This is the page expected for page routes: the host marker meta tag appears before each of the
// two "</head>" in the text.
const std::string kMarked =
    "<html><head><title>K</title><meta name=\"kuvela-wifi-host\" content=\"1\" /></head><body><p>x</p>"
    "<meta name=\"kuvela-wifi-host\" content=\"1\" /></head></body></html>";

// Describes one request and the answer it should get. answered false means the connection ends
// with no answer, and the other fields are then ignored. An empty contentType skips the header
// check. An empty body skips the exact-body check except for status 204. bodyContains is a
// required substring.
struct FramingCase {
  const char* name;
  std::string request;
  bool answered;
  int status;
  std::string contentType;
  std::string body;  // exact body, or empty to skip
  std::string bodyContains;
};

class FramingTest : public ServerTest {};

TEST_F(FramingTest, AnswersEachRequestShapeAsSpecified) {
  ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  // GET on an API path falls back to the page, other wrong methods get 405, and a missing asset
  // gets the unmarked page. Dot-dot paths, even percent-encoded, are 404. A Basic scheme yields no
  // token, while a lower-case bearer yields an unknown one. A negative or text Content-Length
  // counts as zero, so rejoindre sees no code. The last Content-Length wins, and 17 is exactly the
  // code body's length. Heads that are one word, cut before the blank line, or over 64 KiB get no
  // answer.
  const std::vector<FramingCase> cases = {
      {"options has an empty body", "OPTIONS /api/wifi/mutate HTTP/1.1\r\n\r\n", true, 204, "text/plain", "",
       ""},
      {"unknown method", "DELETE / HTTP/1.1\r\n\r\n", true, 405, "text/plain", "Method Not Allowed", ""},
      {"api path with a wrong method", "PUT /api/wifi/login HTTP/1.1\r\n\r\n", true, 405, "text/plain",
       "Method Not Allowed", ""},
      {"api path with GET falls back to the page", "GET /api/wifi/login HTTP/1.1\r\n\r\n", true, 200,
       "text/html; charset=utf-8", kMarked, ""},
      {"join link", "GET /rejoindre-equipe?invite=123456 HTTP/1.1\r\n\r\n", true, 200,
       "text/html; charset=utf-8", kMarked, ""},
      {"route without a dot", "GET /anything/without/dot HTTP/1.1\r\n\r\n", true, 200,
       "text/html; charset=utf-8", kMarked, ""},
      {"HEAD gets the body too", "HEAD / HTTP/1.1\r\n\r\n", true, 200, "text/html; charset=utf-8", kMarked,
       ""},
      {"missing file answered by the asset fallback, unmarked", "GET /assets/missing.js HTTP/1.1\r\n\r\n",
       true, 200, "text/html; charset=utf-8", kPage, ""},
      {"static file", "GET /assets/app.js HTTP/1.1\r\n\r\n", true, 200,
       "application/javascript; charset=utf-8", "console.log(1)", ""},
      {"parent path", "GET /.. HTTP/1.1\r\n\r\n", true, 404, "text/plain", "Not Found", ""},
      {"encoded parent path", "GET /%2e%2E HTTP/1.1\r\n\r\n", true, 404, "text/plain", "Not Found", ""},
      {"percent-encoded api path", "GET /api/wifi/%69nfo HTTP/1.0\r\n\r\n", true, 200,
       "application/json; charset=utf-8", "", "\"mode_principal\":true"},
      {"no protocol word needed", "GET /api/wifi/info\r\n\r\n", true, 200, "application/json; charset=utf-8",
       "", "\"structure_nom\":\"Centre de Santé Espoir\""},
      {"basic scheme gives no token", "GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Basic abc\r\n\r\n",
       true, 401, "application/json; charset=utf-8",
       "{\"erreur\":\"Jeton de session manquant.\",\"ok\":false}", ""},
      {"lower-case bearer with extra spaces",
       "GET /api/wifi/snapshot HTTP/1.1\r\nauthorization:   bearer  tok \r\n\r\n", true, 401,
       "application/json; charset=utf-8", "{\"erreur\":\"Session inconnue ou expirée.\",\"ok\":false}", ""},
      {"negative content length counts as zero",
       "POST /api/wifi/rejoindre HTTP/1.1\r\nContent-Length: -5\r\n\r\n{\"code\":\"123456\"}", true, 404, "",
       "", "introuvable"},
      {"text content length counts as zero",
       "POST /api/wifi/rejoindre HTTP/1.1\r\nContent-Length: abc\r\n\r\n{\"code\":\"123456\"}", true, 404, "",
       "", "introuvable"},
      {"last content length wins",
       "POST /api/wifi/rejoindre HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: "
       "+17\r\n\r\n{\"code\":\"123456\"}",
       true, 200, "", "", "\"ok\":true"},
      {"body cut to the content length",
       "POST /api/wifi/rejoindre HTTP/1.1\r\nContent-Length: 17\r\n\r\n{\"code\":\"123456\"}garbage", true,
       200, "", "", "\"ok\":true"},
      {"one word request line", "GET\r\n\r\n", false, 0, "", "", ""},
      {"closed before the blank line", "GET / HTTP/1.1\r\nHost: x\r\n", false, 0, "", "", ""},
      {"head over 64 KiB", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a'), false, 0, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = sendRaw(port, c.request);
    ASSERT_EQ(reply.answered, c.answered);
    if (!c.answered) continue;
    EXPECT_EQ(reply.status, c.status);
    if (!c.contentType.empty()) {
      EXPECT_EQ(reply.header("Content-Type"), c.contentType);
    }
    // For every answered case, HEAD included, Content-Length must match the body actually sent.
    EXPECT_EQ(reply.header("Content-Length"), std::to_string(reply.body.size()));
    if (!c.body.empty() || c.status == 204) {
      EXPECT_EQ(reply.body, c.body);
    }
    if (!c.bodyContains.empty()) {
      EXPECT_NE(reply.body.find(c.bodyContains), std::string::npos) << reply.body;
    }
  }
}

TEST_F(FramingTest, AnswerHeadIsExactlyTheFiveHeaders) {
  ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  auto reply = sendRaw(port, "GET /api/wifi/info HTTP/1.1\r\n\r\n");
  // The head must hold exactly these five headers in this order. Revision 2 follows startWith's
  // publish, where a start without a snapshot shows 1.
  EXPECT_EQ(reply.head,
            "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                std::to_string(reply.body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n");
  EXPECT_EQ(reply.body,
            "{\"app_nom\":\"Kuvela Centre Soins Pro\",\"app_version\":\"2.1.0\",\"mode_principal\":true,"
            "\"revision\":2,\"structure_nom\":\"Centre de Santé Espoir\"}");
}

TEST_F(FramingTest, HeadSplitAcrossManySmallWritesIsStillRead) {
  ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  int fd = connectLoopback(port);
  ASSERT_GE(fd, 0);
  std::string request =
      "POST /api/wifi/rejoindre HTTP/1.1\r\nContent-Length: 17\r\n\r\n{\"code\":\"123456\"}";
  // Each byte goes in its own send, with a 2 ms pause after each line end. The server's reads thus
  // see the head in fragments and must keep reading until the blank line and the 17 body bytes
  // have arrived.
  for (char c : request) {
    ASSERT_EQ(::send(fd, &c, 1, MSG_NOSIGNAL), 1);
    if (c == '\n') ::usleep(2000);
  }
  std::string received = receiveAll(fd);
  ::close(fd);
  EXPECT_EQ(received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << received;
}

TEST(ServerStart, InfoBeforeAnySnapshotShowsTheDefaults) {
  WifiRuntime runtime;
  // A snapshot that is not JSON still lets the server start; info then shows revision 1 and the
  // built-in name and version.
  auto started = startServer(runtime, 0, "pas du JSON");
  ASSERT_TRUE(started.ok) << started.error;
  auto status = Json::parse(started.value.get<std::string>());
  EXPECT_EQ(status["actif"], true);
  EXPECT_EQ(status["revision"], 1);
  auto reply = get(status["port"].get<std::uint16_t>(), "/api/wifi/info");
  EXPECT_EQ(reply.body,
            "{\"app_nom\":\"KUVELA\",\"app_version\":\"1.2.0\",\"mode_principal\":true,\"revision\":1,"
            "\"structure_nom\":\"Mon Entreprise\"}");
}

TEST(ServerStart, StatusBeforeTheFirstStart) {
  WifiRuntime runtime;
  // Before any start, the status reports inactive, port 47820, revision 1, no sessions and an
  // empty url_base.
  EXPECT_EQ(compact(serverStatus(runtime)),
            "{\"actif\":false,\"ip\":\"127.0.0.1\",\"port\":47820,\"revision\":1,\"sessions\":[],\"url_"
            "base\":\"\"}");
}

TEST(ServerStart, TakesASystemPortWhenTheTenPortsAreHeld) {
  std::vector<int> held;
  // Below the system's range of ephemeral ports, which load tests fill with closing connections.
  std::uint16_t first = static_cast<std::uint16_t>(20000 + (::getpid() % 1000) * 10);
  // Holds ten consecutive ports from first. If any one cannot be bound and listened on, the test
  // closes what it took and skips.
  for (int i = 0; i < 10; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(first + i));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 1) != 0) {
      ::close(fd);
      for (int h : held) ::close(h);
      GTEST_SKIP() << "ports in use on this machine";
    }
    held.push_back(fd);
  }
  WifiRuntime runtime;
  auto started = startServer(runtime, first, "");
  // The held sockets are closed only after the start, so the server could not take any of them and
  // must answer on a port outside the block.
  for (int fd : held) ::close(fd);
  ASSERT_TRUE(started.ok) << started.error;
  auto port = Json::parse(started.value.get<std::string>())["port"].get<int>();
  EXPECT_TRUE(port < first || port >= first + 10) << port;
  EXPECT_EQ(get(static_cast<std::uint16_t>(port), "/api/wifi/info").status, 200);
}

TEST_F(FramingTest, SecondStartAppliesTheSnapshotWithoutRebinding) {
  ASSERT_NO_FATAL_FAILURE(startWith(teamSnapshot(kStartMs)));
  Json changed = teamSnapshot(kStartMs);
  changed["structure"]["nomOrganisme"] = "Autre centre";
  // A start on a running runtime applies the new snapshot, moving the revision to 3, and keeps the
  // bound port.
  auto again = startServer(runtime, 0, changed.dump());
  ASSERT_TRUE(again.ok);
  auto status = Json::parse(again.value.get<std::string>());
  EXPECT_EQ(status["actif"], true);
  EXPECT_EQ(status["port"], port);
  EXPECT_EQ(status["revision"], 3);
  EXPECT_EQ(get(port, "/api/wifi/info").json()["structure_nom"], "Autre centre");
}

TEST_F(FramingTest, StopEndsListeningButKeepsSessions) {
  // Below the ephemeral range: while the server is stopped, no client connection of a suite running
  // alongside can be handed this port, so the restart can take it back.
  ASSERT_NO_FATAL_FAILURE(
      startWith(teamSnapshot(kStartMs), static_cast<std::uint16_t>(10000 + (::getpid() % 1000) * 10)));
  signIn("awa");
  stopServer(runtime);
  // The stop ends listening, but the signed-in session stays listed while the status reports
  // inactive with an empty url_base.
  auto status = serverStatus(runtime);
  EXPECT_EQ(status["actif"], false);
  EXPECT_EQ(status["url_base"], "");
  EXPECT_EQ(status["sessions"].size(), 1u);
  // The accept thread lets the port go within one poll.
  HttpReply reply;
  // Retries up to 50 times, 20 ms apart (about one second), until a connection gets no answer.
  for (int i = 0; i < 50 && (reply = get(port, "/api/wifi/info")).answered; ++i) ::usleep(20000);
  EXPECT_FALSE(reply.answered);

  // The restart on the same port takes it back and rebuilds url_base from the reported ip and
  // port.
  auto restarted = startServer(runtime, port, "");
  ASSERT_TRUE(restarted.ok);
  auto again = Json::parse(restarted.value.get<std::string>());
  EXPECT_EQ(again["port"], port);
  EXPECT_EQ(again["url_base"], "http://" + again["ip"].get<std::string>() + ":" + std::to_string(port));
}

TEST(PageFiles, DistFolderFallbackNeverLeavesTheFolder) {
  // Each process gets its own temp root holding work/ and dist/, with secret.txt placed outside
  // dist.
  auto root = std::filesystem::temp_directory_path() / ("kuvela-dist-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "work");
  std::filesystem::create_directories(root / "dist" / "assets");
  std::ofstream(root / "dist" / "index.html") << "<head></head>";
  std::ofstream(root / "dist" / "assets" / "App.CSS") << "body{}";
  std::ofstream(root / "secret.txt") << "secret";
  // Names that are harmless here but would leave the folder on Windows.
  std::ofstream(root / "dist" / "..\\secret.txt") << "secret";
  std::ofstream(root / "dist" / "C:secret.txt") << "secret";
  auto previous = std::filesystem::current_path();
  // With the working directory set to work, the server serves the page from the sibling dist
  // folder.
  std::filesystem::current_path(root / "work");

  WifiRuntime runtime;
  auto started = startServer(runtime, 0, "");
  ASSERT_TRUE(started.ok);
  auto port = Json::parse(started.value.get<std::string>())["port"].get<std::uint16_t>();
  // An upper-case extension still maps to text/css, and the index gets the host marker before its
  // </head>.
  auto css = get(port, "/assets/App.CSS");
  EXPECT_EQ(css.status, 200);
  EXPECT_EQ(css.header("Content-Type"), "text/css; charset=utf-8");
  EXPECT_EQ(get(port, "/").body, "<head><meta name=\"kuvela-wifi-host\" content=\"1\" /></head>");
  // Dot-dot in plain, encoded or double-slash form, an encoded backslash, and drive-letter names
  // must all get 404 Not Found, never the secret file.
  for (const char* escape : {"/../secret.txt", "/%2e%2e/secret.txt", "/assets/../../secret.txt",
                             "//../secret.txt", "/..%5Csecret.txt", "/C:secret.txt", "/C%3Asecret.txt"}) {
    SCOPED_TRACE(escape);
    auto reply = get(port, escape);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.body, "Not Found");
  }
  EXPECT_EQ(get(port, "/missing.js").status, 404);
  stopServer(runtime);
  // The working directory is restored before the temp folder is removed.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(root);
}

TEST(PageFiles, NoPageAtAll) {
  auto empty =
      std::filesystem::temp_directory_path() / ("kuvela-nopage-" + std::to_string(::getpid())) / "work";
  std::filesystem::create_directories(empty);
  auto previous = std::filesystem::current_path();
  // Neither work nor a sibling dist holds a page, so / answers 404 with the index.html message.
  std::filesystem::current_path(empty);
  WifiRuntime runtime;
  auto started = startServer(runtime, 0, "");
  ASSERT_TRUE(started.ok);
  auto reply = get(Json::parse(started.value.get<std::string>())["port"].get<std::uint16_t>(), "/");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.body, "index.html introuvable");
  stopServer(runtime);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(empty.parent_path());
}

TEST(RequestParsing, ContentLengthForms) {
  // A leading plus is allowed. A minus, letters, an empty value, a lone sign or an inner space all
  // give 0. Anything past the limit, even beyond 64 bits, clamps to limits::kMaxBody.
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"12", 12},
      {"+12", 12},
      {"-5", 0},
      {"abc", 0},
      {"", 0},
      {"+", 0},
      {"1 2", 0},
      {"99999999", limits::kMaxBody},
      {"99999999999999999999999999", limits::kMaxBody},
      {"4194304", limits::kMaxBody}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseContentLength(text), expected) << text;
}

TEST(RequestParsing, PathDecoding) {
  // '+' becomes a space and valid escapes decode, while malformed escapes stay as written. Bytes
  // that are not valid UTF-8, including a cut multi-byte sequence, become U+FFFD. %00 decodes to a
  // real NUL, hence the explicit three-byte expected string.
  const std::vector<std::pair<std::string, std::string>> cases = {{"/a+b", "/a b"},
                                                                  {"/%41%62", "/Ab"},
                                                                  {"/%zz%4", "/%zz%4"},
                                                                  {"/%C3%A9", "/é"},
                                                                  {"/%FF", "/\xEF\xBF\xBD"},
                                                                  {"/%E2%82", "/\xEF\xBF\xBD"},
                                                                  {"/%00x", std::string("/\0x", 3)}};
  for (const auto& [raw, decoded] : cases) EXPECT_EQ(decodeComponent(raw), decoded) << raw;
}

TEST(RequestParsing, InputSplitAtEveryPointReadsTheSameRequest) {
  const std::string raw =
      "POST /api/wifi/mutate?x=1 HTTP/1.1\r\nAuthorization: Bearer abc\r\nContent-Length: 5\r\n\r\nhello";
  // Splits the request into two reads at every byte position, and each split must yield the same
  // path, query, token and body.
  for (std::size_t split = 1; split < raw.size(); ++split) {
    std::vector<std::string> pieces = {raw.substr(0, split), raw.substr(split)};
    std::size_t next = 0;
    // Each call hands out the next piece, up to the buffer size, and returns 0 once both pieces
    // are given, which ends the input.
    auto request = readRequest([&](char* buffer, std::size_t size, ReadPhase) -> std::size_t {
      if (next == pieces.size()) return 0;
      std::size_t count = std::min(size, pieces[next].size());
      std::copy_n(pieces[next].data(), count, buffer);
      ++next;
      return count;
    });
    ASSERT_TRUE(request) << split;
    EXPECT_EQ(request->path, "/api/wifi/mutate");
    EXPECT_EQ(request->query, "x=1");
    EXPECT_EQ(request->token, "abc");
    EXPECT_EQ(request->body, "hello");
  }
}

}  // namespace
}  // namespace kuvela::wifi
