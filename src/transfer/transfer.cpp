/*
 * Builds command lines for an external transfer tool and interprets its results. A short JSON
 * request asks the tool to print the HTTP status on a final line, which parseTransferOutput splits
 * from the body. A download writes straight to a file. A start failure or a non-zero exit becomes
 * error text with status 0.
 */
#include "transfer/transfer.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/process.hpp"
#include "platform/text.hpp"

namespace kuvela::transfer {
namespace {

constexpr const char* kTool = "curl";
constexpr const char* kUserAgent = "KUVELA-App/2.1";

// The route's arguments go just before the address, which stays last.
std::vector<std::string> withRoute(std::vector<std::string> argv, const TransferRoute& route,
                                   const std::string& url) {
  auto extra = route.arguments();
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(url);
  return argv;
}

}  // namespace

std::vector<std::string> TransferRoute::arguments() const {
  std::vector<std::string> argv;
  // Each target gets its own flag pair, in the order the route lists them.
  for (const auto& target : connectTo) {
    argv.push_back("--connect-to");
    argv.push_back(target);
  }
  if (!authorityFile.empty()) {
    argv.push_back("--cacert");
    argv.push_back(authorityFile);
  }
  return argv;
}

std::string TransferAnswer::toJson() const {
  return nlohmann::json{{"body", body}, {"error", error}, {"status", status}}.dump();
}

std::uint16_t parseStatusCode(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  unsigned long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    // Checking after each digit keeps the value bounded: "70000" passes 7000, then fails at 70000
    // and gives 0.
    if (value > 65535) return 0;
  }
  return static_cast<std::uint16_t>(value);
}

TransferAnswer parseTransferOutput(std::string_view standardOutput) {
  auto text = platform::toValidUtf8(standardOutput);
  std::string_view view = text;
  TransferAnswer answer;
  // The -w format writes the status after a line break, so the last break separates it even when
  // the body has breaks of its own; e.g. "{\"a\":1}\n200" gives body {"a":1} and status 200.
  auto lastBreak = view.rfind('\n');
  if (lastBreak == std::string_view::npos) {
    // With no break there is no status line: the whole text becomes the body and status stays 0.
    answer.body = platform::trimAsciiSpace(view);
    return answer;
  }
  answer.body = platform::trimAsciiSpace(view.substr(0, lastBreak));
  answer.status = parseStatusCode(platform::trimAsciiSpace(view.substr(lastBreak + 1)));
  return answer;
}

TransferAnswer transferGetJson(const std::string& url, const TransferRoute& route) {
  auto argv = withRoute({kTool, "--silent", "--show-error", "--location", "--max-time", "12", "--user-agent",
                         kUserAgent, "-H", "Accept: application/json", "-w", "\n%{http_code}"},
                        route, url);
  auto result = platform::runProcess(argv, platform::Capture::OutputAndError);
  if (!result.started) return TransferAnswer{{}, std::string(kTool) + ": " + result.startError, 0};
  // A non-zero exit keeps the body empty and takes the tool's own message from standard error.
  if (result.exitCode != 0) {
    return TransferAnswer{
        {}, std::string(platform::trimAsciiSpace(platform::toValidUtf8(result.standardError))), 0};
  }
  return parseTransferOutput(result.standardOutput);
}

std::optional<std::string> transferDownload(const std::string& url, const std::string& destination,
                                            const TransferRoute& route) {
  auto argv = withRoute({kTool, "--fail", "--silent", "--show-error", "--location", "--max-time", "180",
                         "--user-agent", kUserAgent, "-o", destination},
                        route, url);
  auto result = platform::runProcess(argv, platform::Capture::None);
  if (!result.started) return "Téléchargement impossible : " + result.startError;
  // Every exit failure gives the same retry text; --fail makes HTTP error answers count as
  // non-zero exits.
  if (result.exitCode != 0) return "Téléchargement interrompu. Appuyez sur Réessayer.";
  return std::nullopt;
}

}  // namespace kuvela::transfer
