#include "wifi/state_file.hpp"

#include "files/safe_file_name.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kuvela::wifi {

std::optional<std::filesystem::path> stateFilePath(const WifiState& state) {
  auto data = platform::dataFolder();
  if (!data) return std::nullopt;
  return *data / "KUVELA" / files::safeFileName(state.identifiant_paquet, "com.kuvela.app") /
         "wifi_state.json";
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
  if (next) platform::writeFileAtomically(next->first, next->second, platform::Access::OwnerOnly);
}

void flushStateFile(WifiState& state) { state.stateFile.flush(); }

void writeStateFile(WifiState& state) {
  auto path = stateFilePath(state);
  if (!path) return;
  // The pending changes go with the rest: a change a device was told is
  // recorded stays recorded until the owner's page says it holds it.
  Json content = {{"applied_op_uuids", state.applied_op_uuids},
                  {"mutations", state.mutations},
                  {"revision", state.revision},
                  {"sessions", state.sessions}};
  state.stateFile.stage(*path, compact(content));
}

void restoreStateFile(WifiState& state) {
  auto path = stateFilePath(state);
  if (!path) return;
  // A sign-in, sign-out or change whose answer is still on its way has staged
  // newer content than the file holds, or is writing it right now: the file
  // must show it before it is read.
  flushStateFile(state);
  auto text = platform::readWholeFile(*path);
  if (!text) return;
  auto content = parseJson(*text);
  if (!content || !content->is_object()) return;

  std::int64_t now = state.now();
  if (auto sessions = content->find("sessions"); sessions != content->end() && sessions->is_array()) {
    Json kept = Json::array();
    for (auto session : *sessions) {
      auto expiry = integerField(session, "expire_le_ms");
      if (isTrue(session, "revoquee") || !expiry || *expiry <= now) continue;
      // The file keeps the activity of the last write, not of the last
      // request, and no device could reach the server while it was down:
      // idleness counts again from the restart.
      if (session.is_object()) session["derniere_activite_ms"] = now;
      kept.push_back(std::move(session));
    }
    state.sessions = std::move(kept);
  }
  if (auto applied = content->find("applied_op_uuids"); applied != content->end() && applied->is_array()) {
    state.applied_op_uuids.clear();
    for (const auto& id : *applied) {
      if (id.is_string()) state.applied_op_uuids.push_back(id.get<std::string>());
    }
  }
  if (auto queued = content->find("mutations"); queued != content->end() && queued->is_array()) {
    Json kept = Json::array();
    for (const auto& change : *queued) {
      if (change.is_object()) kept.push_back(change);
    }
    state.mutations = std::move(kept);
  }
  if (auto revision = content->find("revision");
      revision != content->end() && revision->is_number_unsigned()) {
    state.revision = std::max(state.revision, revision->get<std::uint64_t>());
  }
}

}  // namespace kuvela::wifi
