// Feeds arbitrary bytes to the request reader and the routes, as a device on
// the local network could. The first byte picks what the rest is: a raw
// request cut into chunks, or the JSON body of one POST route.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "wifi/http.hpp"
#include "wifi/mutations.hpp"
#include "wifi/routes.hpp"
#include "wifi/runtime.hpp"
#include "wifi/snapshot.hpp"

namespace {

using kuvela::wifi::Json;
using kuvela::wifi::fuzz::check;

// Awa holds a salt and a password hash, denis is on his first access with an active invitation
// code, and the invitation expires 900000 ms (15 minutes) after the instant `prepare` fixes, so a
// join body naming 123456 can still succeed.
const char* kSnapshot = R"({"app_nom":"K","structure":{"nomOrganisme":"C"},
 "comptes":[{"id":"a1","identifiant":"awa","role":"gestionnaire","actif":true,"sel_hex":"00",
   "pin_hash_hex":"aa","mot_de_passe_hash_hex":"bb"},
  {"id":"a2","identifiant":"denis","role":"operateur","actif":true,"premier_acces":true,"pin_hash_hex":"aa"},
  {"id":"a3","identifiant":"chantal","role":"lecteur","actif":true,"pin_hash_hex":"aa"}],
 "invitations":[{"code":"123456","collaborateur_id":"a2","identifiant":"denis","statut":"active",
   "expire_le_ms":1790000900000}],
 "tables":{"consultations":[{"id":"c1","version_enregistrement":3}],"pharmacie":[]},
 "tombstones":[]})";

// Every path gets this small HTML page, so raw requests for static files are answered without
// touching the disk.
kuvela::wifi::StaticFile page() { return {"<html><head></head></html>", "text/html; charset=utf-8"}; }

// `rfind` at position 0 is a prefix test, so a JSON content type with a charset still has its body
// checked.
void checkAnswer(const kuvela::wifi::Response& response, kuvela::wifi::WifiRuntime& runtime) {
  if (response.contentType.rfind("application/json", 0) == 0) {
    check(Json::accept(response.body));
  }
  check(!kuvela::wifi::serialise(response).empty());
  kuvela::wifi::fuzz::checkLockFree(runtime);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The mode byte is not enough on its own: at least one byte must follow it.
  if (size < 2) return 0;
  kuvela::wifi::WifiRuntime runtime([](const std::string&) { return std::optional(page()); });
  kuvela::wifi::fuzz::prepare(runtime, kSnapshot);
  // Awa's account carries a password hash, so her sign-in sends both hashes.
  std::string token = kuvela::wifi::fuzz::signIn(
      runtime.state, {{"identifiant", "awa"}, {"pin_hash_hex", "aa"}, {"mot_de_passe_hash_hex", "bb"}});

  std::uint8_t mode = data[0];
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  kuvela::wifi::Request request;
  if (mode < 128) {
    // Modes 0 to 127 pick a read size from 1 to 64 bytes. For example, mode 70 gives 1 + 6 = 7
    // bytes per read, so a head is split at many different points.
    std::size_t chunk = 1 + mode % 64;
    std::size_t offset = 0;
    auto parsed = kuvela::wifi::readRequest(
        [&](char* buffer, std::size_t room, kuvela::wifi::ReadPhase) -> std::size_t {
          // Once `offset` reaches the end, this returns 0, which is the reader's end of input.
          std::size_t count = std::min({room, chunk, rest.size() - offset});
          std::copy_n(rest.data() + offset, count, buffer);
          offset += count;
          return count;
        });
    if (!parsed) return 0;
    request = std::move(*parsed);
    // A bearer of exactly `valide` is swapped for awa's token, so raw inputs can reach the routes
    // that need a session.
    if (request.token == "valide") request.token = token;
  } else {
    static const char* kRoutes[] = {"/api/wifi/rejoindre", "/api/wifi/login", "/api/wifi/mutate",
                                    "/api/wifi/logout"};
    request.method = "POST";
    // Modes 128 to 255 choose a route by their remainder. For example, mode 130 gives index 2, the
    // change route.
    request.path = kRoutes[mode % 4];
    request.token = token;
    request.body = rest;
  }
  request.clientAddress = "192.168.1.20";
  checkAnswer(kuvela::wifi::dispatch(request, runtime), runtime);
  // Whatever the input did, even a logout, the snapshot route must still give well-formed JSON and
  // free the lock.
  checkAnswer(kuvela::wifi::snapshotRoute(runtime.state, token), runtime);
  check(!kuvela::wifi::compact(kuvela::wifi::pullMutations(runtime)).empty());
  return 0;
}
