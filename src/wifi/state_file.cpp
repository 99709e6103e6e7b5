#include "wifi/state_file.hpp"

#include "platform/paths.hpp"
#include "platform/private_file.hpp"

namespace kuvela::wifi {

namespace {

bool allowedInName(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
         c == '-' || c == '.';
}

}  // namespace

std::string safeFolderName(const std::string& text, const std::string& fallback) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (allowedInName(c)) {
      name.push_back(static_cast<char>(c));
      continue;
    }
    name.push_back('_');
    // One "_" per character: skip the continuation bytes of a multi-byte one.
    if (c >= 0xC0) {
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  auto first = name.find_first_not_of(" .");
  if (first == std::string::npos) return fallback;
  auto last = name.find_last_not_of(" .");
  name = name.substr(first, last - first + 1);
  return name.empty() ? fallback : name;
}

std::optional<std::filesystem::path> stateFilePath(const WifiState& state) {
  auto data = platform::dataFolder();
  if (!data) return std::nullopt;
  return *data / "KUVELA" / safeFolderName(state.identifiant_paquet, "com.kuvela.app") / "wifi_state.json";
}

void LatestContentWriter::stage(std::filesystem::path path, std::string content) {
  std::lock_guard lock(stagedMutex_);
  staged_.emplace(std::move(path), std::move(content));
}

void LatestContentWriter::flush() {
  std::lock_guard writing(writeMutex_);
  std::optional<std::pair<std::filesystem::path, std::string>> next;
  {
    std::lock_guard lock(stagedMutex_);
    next.swap(staged_);
  }
  if (next) platform::writePrivateFileAtomically(next->first, next->second);
}

void flushStateFile(WifiState& state) { state.stateFile.flush(); }

void writeStateFile(WifiState& state) {
  auto path = stateFilePath(state);
  if (!path) return;
  Json content = {{"applied_op_uuids", state.applied_op_uuids},
                  {"revision", state.revision},
                  {"sessions", state.sessions}};
  state.stateFile.stage(*path, compact(content));
}

void restoreStateFile(WifiState& state) {
  auto path = stateFilePath(state);
  if (!path) return;
  auto text = platform::readWholeFile(*path);
  if (!text) return;
  auto content = parseJson(*text);
  if (!content || !content->is_object()) return;

  std::int64_t now = state.now();
  if (auto sessions = content->find("sessions"); sessions != content->end() && sessions->is_array()) {
    Json kept = Json::array();
    for (const auto& session : *sessions) {
      auto expiry = integerField(session, "expire_le_ms");
      if (!isTrue(session, "revoquee") && expiry && *expiry > now) kept.push_back(session);
    }
    state.sessions = std::move(kept);
  }
  if (auto applied = content->find("applied_op_uuids"); applied != content->end() && applied->is_array()) {
    state.applied_op_uuids.clear();
    for (const auto& id : *applied) {
      if (id.is_string()) state.applied_op_uuids.push_back(id.get<std::string>());
    }
  }
  if (auto revision = content->find("revision");
      revision != content->end() && revision->is_number_unsigned()) {
    state.revision = std::max(state.revision, revision->get<std::uint64_t>());
  }
}

}  // namespace kuvela::wifi
