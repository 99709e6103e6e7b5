#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuvela::transfer {

// Where the tool really reaches the publisher. Empty in a normal start: the
// tool resolves names itself and trusts the system's authorities. Only the
// automation mode points the publisher at a loopback test server.
struct TransferRoute {
  std::vector<std::string> connectTo;  // values of --connect-to, HOST:PORT:ADDRESS:PORT
  std::string authorityFile;           // value of --cacert

  std::vector<std::string> arguments() const;
};

// The answer of a short request; `status` 0 means no HTTP answer was obtained.
struct TransferAnswer {
  std::string body;
  std::string error;
  std::uint16_t status = 0;

  // Compact JSON with the keys in alphabetical order.
  std::string toJson() const;
};

// Splits the tool's standard output at its last line break into the trimmed
// body and the written-out status code.
TransferAnswer parseTransferOutput(std::string_view standardOutput);

// An optional '+' then only digits, at most 65535; anything else gives 0.
std::uint16_t parseStatusCode(std::string_view text);

// Runs `curl` from PATH; never fails as a call: every outcome is an answer.
TransferAnswer transferGetJson(const std::string& url, const TransferRoute& route = {});

// Runs `curl` from PATH writing into `destination`. Nothing on success, else
// the French failure text (the caller removes any partial file).
std::optional<std::string> transferDownload(const std::string& url, const std::string& destination,
                                            const TransferRoute& route = {});

}  // namespace kuvela::transfer
