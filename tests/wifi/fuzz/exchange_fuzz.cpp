// Feeds arbitrary JSON text to the exchange, as a collaborator's device (the
// body of a change) or the owner's page (a snapshot) could send it. The first
// byte picks the sender; every input is followed by a valid change, a
// snapshot read and a pull, which must keep working whatever came before.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wifi/limits.hpp"
#include "wifi/mutations.hpp"
#include "wifi/runtime.hpp"
#include "wifi/sign_in.hpp"
#include "wifi/snapshot.hpp"

namespace {

using kuvela::wifi::Json;

const char* kSnapshot = R"({"comptes":[
  {"id":"a1","identifiant":"awa","role":"gestionnaire","actif":true,"pin_hash_hex":"aa"},
  {"id":"a2","identifiant":"bintou","role":"operateur","actif":true,"pin_hash_hex":"aa"},
  {"id":"a3","identifiant":"chantal","role":"lecteur","actif":true,"pin_hash_hex":"aa"}],
 "tables":{"consultations":[{"id":"c1","version_enregistrement":3,"cree_le":"x"}],"pharmacie":[]},
 "tombstones":[{"table":"consultations","id":"c0"}]})";

void check(bool condition) {
  if (!condition) std::abort();
}

std::string signIn(kuvela::wifi::WifiState& state, const char* identifier) {
  auto answer =
      kuvela::wifi::loginRoute(state, Json{{"identifiant", identifier}, {"pin_hash_hex", "aa"}}, "f");
  return Json::parse(answer.body)["token"];
}

void checkJsonAnswer(const kuvela::wifi::Response& response) {
  check(response.status == 304 || Json::accept(response.body));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  kuvela::wifi::WifiRuntime runtime;
  auto& state = runtime.state;
  state.clock = [] { return std::int64_t{1'790'000'000'000}; };
  kuvela::wifi::applySnapshot(state, Json::parse(kSnapshot));
  const std::string tokens[] = {signIn(state, "awa"), signIn(state, "bintou"), signIn(state, "chantal")};

  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::uint64_t before = state.revision;
  std::uint8_t sender = data[0] % 4;
  if (sender < 3) {
    checkJsonAnswer(kuvela::wifi::mutateRoute(state, tokens[sender], kuvela::wifi::parseBodyObject(text)));
  } else {
    kuvela::wifi::updateSnapshot(runtime, text);
  }
  check(state.revision >= before);

  Json change = {{"op_uuid", "suivant"},
                 {"type", "upsert"},
                 {"table", "consultations"},
                 {"record", {{"id", "c1"}, {"patient", "x"}}}};
  auto followUp = kuvela::wifi::mutateRoute(state, tokens[0], change);
  checkJsonAnswer(followUp);
  // Whatever version the stored record had, the server never writes one the page cannot read exactly.
  if (followUp.status == 200) {
    Json stored = Json::parse(followUp.body)["record"];
    if (stored.is_object()) {
      auto version = kuvela::wifi::nonNegativeInteger(stored, "version_enregistrement");
      check(version && *version >= 1 && *version <= kuvela::wifi::limits::kMaxVersion);
    }
  }
  check(state.applied_op_uuids.size() <= kuvela::wifi::limits::kMaxAppliedOpUuids);
  checkJsonAnswer(kuvela::wifi::snapshotRoute(state, tokens[0], "\"r1\", *"));
  checkJsonAnswer(kuvela::wifi::snapshotRoute(state, tokens[0]));
  check(!kuvela::wifi::compact(kuvela::wifi::pullMutations(runtime)).empty());
  check(runtime.mutex.try_lock());
  runtime.mutex.unlock();
  return 0;
}
