// Feeds arbitrary JSON text to the exchange, as a collaborator's device (the
// body of a change) or the owner's page (a snapshot) could send it. The first
// byte picks the sender; every input is followed by a valid change, a
// snapshot read and a pull, which must keep working whatever came before.
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "wifi/limits.hpp"
#include "wifi/mutations.hpp"
#include "wifi/runtime.hpp"
#include "wifi/snapshot.hpp"

namespace {

using kuvela::wifi::Json;
using kuvela::wifi::fuzz::check;

const char* kSnapshot = R"({"comptes":[
  {"id":"a1","identifiant":"awa","role":"gestionnaire","actif":true,"pin_hash_hex":"aa"},
  {"id":"a2","identifiant":"bintou","role":"operateur","actif":true,"pin_hash_hex":"aa"},
  {"id":"a3","identifiant":"chantal","role":"lecteur","actif":true,"pin_hash_hex":"aa"}],
 "tables":{"consultations":[{"id":"c1","version_enregistrement":3,"cree_le":"x"}],"pharmacie":[]},
 "tombstones":[{"table":"consultations","id":"c0"}]})";

std::string signIn(kuvela::wifi::WifiState& state, const char* identifier) {
  return kuvela::wifi::fuzz::signIn(state, {{"identifiant", identifier}, {"pin_hash_hex", "aa"}});
}

void checkJsonAnswer(const kuvela::wifi::Response& response) {
  check(response.status == 304 || Json::accept(response.body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  kuvela::wifi::WifiRuntime runtime;
  kuvela::wifi::fuzz::prepare(runtime, kSnapshot);
  auto& state = runtime.state;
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
  kuvela::wifi::fuzz::checkLockFree(runtime);
  return 0;
}
