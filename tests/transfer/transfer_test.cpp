/*
 * Tests the curl-based transfer layer: splitting curl's output into body and HTTP status, the
 * status-number rules, the JSON form of an answer, and the exact command lines for JSON fetches
 * and file downloads. FakeProgram puts a recording curl in place, and EmptyPath leaves none to
 * find.
 */
#include "transfer/transfer.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/test_support.hpp"

namespace kuvela::transfer {
namespace {

using kuvela::testing::FakeProgram;

// Each output is split at its last line break. The part before it, trimmed of surrounding
// whitespace, is the body, and the part after it goes through the status rules. For "ligne
// 1\nligne 2\n\n404" the split leaves "ligne 1\nligne 2\n", which trims to "ligne 1\nligne 2".
// With no line break the whole trimmed output is the body and the status is 0. An unreadable
// status never sets the error. An invalid byte in the body is replaced, while valid UTF-8 is kept.
TEST(TransferOutput, SplitsAtTheLastLineBreak) {
  struct Case {
    std::string output;
    std::string body;
    std::uint16_t status;
  };
  const Case cases[] = {
      {"{\"version\":\"2.2.0\"}\n200", "{\"version\":\"2.2.0\"}", 200},
      {"ligne 1\nligne 2\n\n404", "ligne 1\nligne 2", 404},
      {"  <html>introuvable</html>  \n 404 ", "<html>introuvable</html>", 404},
      {"\n000", "", 0},
      {"corps\nabc", "corps", 0},
      {"corps\n-1", "corps", 0},
      {"corps\n65536", "corps", 0},
      {"corps\n65535", "corps", 65535},
      {"corps\n+301", "corps", 301},
      {"corps\n", "corps", 0},
      {"  sans saut de ligne  ", "sans saut de ligne", 0},
      {"", "", 0},
      {"caf\xC3\xA9 \xFF\n200", "caf\xC3\xA9 \xEF\xBF\xBD", 200},
  };
  for (const auto& c : cases) {
    auto answer = parseTransferOutput(c.output);
    EXPECT_EQ(answer.body, c.body) << c.output;
    EXPECT_EQ(answer.status, c.status) << c.output;
    EXPECT_EQ(answer.error, "") << c.output;
  }
}

// Accepted status text is an optional plus and then digits only, with leading zeros allowed, up to
// 65535. A sign alone, inner spaces, a minus, other characters, empty text or an overflowing
// number all give 0.
TEST(TransferOutput, StatusCodeRules) {
  struct Case {
    std::string text;
    std::uint16_t status;
  };
  const Case cases[] = {
      {"200", 200},    {"+200", 200}, {"0200", 200}, {"000", 0},  {"", 0},
      {"+", 0},        {"2 00", 0},   {"20x", 0},    {"-200", 0}, {"99999999999999999999", 0},
      {"65535", 65535}};
  for (const auto& c : cases) EXPECT_EQ(parseStatusCode(c.text), c.status) << c.text;
}

// The JSON has no spaces, keys in alphabetical order, and the body escaped as a JSON string.
TEST(TransferAnswer, IsCompactJsonWithSortedKeys) {
  TransferAnswer answer{"{\"a\":1}", "", 200};
  EXPECT_EQ(answer.toJson(), R"({"body":"{\"a\":1}","error":"","status":200})");
}

// The list is compared whole and in order, so adding, dropping or moving any flag breaks this
// test. The -w format appends a line break and the status code, which parseTransferOutput splits
// on.
TEST(TransferGetJson, RunsTheToolWithTheExactArguments) {
  FakeProgram curl("curl", "{\"ok\":true}\n200");
  auto answer = transferGetJson("https://www.kuvela.example/maj/manifeste.json");
  EXPECT_EQ(answer.body, "{\"ok\":true}");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.error, "");
  EXPECT_EQ(curl.arguments(), (std::vector<std::string>{
                                  "--silent", "--show-error", "--location", "--max-time", "12",
                                  "--user-agent", "KUVELA-App/2.1", "-H", "Accept: application/json", "-w",
                                  "\n%{http_code}", "https://www.kuvela.example/maj/manifeste.json"}));
}

// An HTTP error status is still an answer: the status and body are kept and the error stays empty.
TEST(TransferGetJson, AnErrorStatusIsAnAnswerNotAFailure) {
  FakeProgram curl("curl", "<html>Not Found</html>\n404");
  auto answer = transferGetJson("https://www.kuvela.example/absent");
  EXPECT_EQ(answer.body, "<html>Not Found</html>");
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.error, "");
}

// On a non-zero exit the output is dropped, the status is 0 and the error is curl's standard
// error, trimmed.
TEST(TransferGetJson, ANonZeroExitGivesTheTrimmedErrorOutput) {
  FakeProgram curl("curl", "partiel\n", "  curl: (6) Could not resolve host: www.kuvela.example\n", 6);
  auto answer = transferGetJson("https://www.kuvela.example/maj");
  EXPECT_EQ(answer.body, "");
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.error, "curl: (6) Could not resolve host: www.kuvela.example");
}

// With no curl to start, the error is "curl: " followed by the system text for ENOENT.
TEST(TransferGetJson, AMissingToolIsReportedAsSuch) {
  kuvela::testing::EmptyPath nothing;
  auto answer = transferGetJson("https://www.kuvela.example/maj");
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.body, "");
  EXPECT_EQ(answer.error, std::string("curl: ") + std::strerror(ENOENT));
}

// Downloads add --fail so HTTP error statuses make curl exit non-zero, use a 180-second limit, and
// write straight to the target with -o. Success answers nullopt.
TEST(TransferDownload, RunsTheToolWithTheExactArguments) {
  FakeProgram curl("curl");
  EXPECT_EQ(transferDownload("https://www.kuvela.example/setup.exe", "/tmp/maj/setup.exe"), std::nullopt);
  EXPECT_EQ(curl.arguments(),
            (std::vector<std::string>{"--fail", "--silent", "--show-error", "--location", "--max-time", "180",
                                      "--user-agent", "KUVELA-App/2.1", "-o", "/tmp/maj/setup.exe",
                                      "https://www.kuvela.example/setup.exe"}));
}

// Any non-zero exit gives the fixed retry text, whatever curl printed. A missing curl gives the
// start-failure text with the ENOENT system text.
TEST(TransferDownload, FailuresCarryTheFrenchTexts) {
  {
    FakeProgram curl("curl", "", "curl: (22) The requested URL returned error: 404\n", 22);
    EXPECT_EQ(transferDownload("https://www.kuvela.example/absent.exe", "/tmp/x"),
              std::optional<std::string>("Téléchargement interrompu. Appuyez sur Réessayer."));
  }
  kuvela::testing::EmptyPath nothing;
  EXPECT_EQ(transferDownload("https://www.kuvela.example/setup.exe", "/tmp/x"),
            std::optional<std::string>(std::string("Téléchargement impossible : ") + std::strerror(ENOENT)));
}

}  // namespace
}  // namespace kuvela::transfer
