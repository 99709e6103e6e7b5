#include "fuzz_support.hpp"

#include <cstdint>
#include <cstdlib>

#include "wifi/sign_in.hpp"
#include "wifi/snapshot.hpp"

// The state file lives under the user's data folder: without one it is
// never written, so inputs cannot leave files behind or depend on them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  return 0;
}

namespace kuvela::wifi::fuzz {

void check(bool condition) {
  if (!condition) std::abort();
}

void prepare(WifiRuntime& runtime, const char* snapshot) {
  runtime.state.clock = [] { return std::int64_t{1'790'000'000'000}; };
  applySnapshot(runtime.state, Json::parse(snapshot));
}

std::string signIn(WifiState& state, const Json& credentials) {
  auto answer = loginRoute(state, credentials, "192.168.1.20");
  check(answer.status == 200);
  return Json::parse(answer.body)["token"];
}

void checkLockFree(WifiRuntime& runtime) {
  check(runtime.mutex.try_lock());
  runtime.mutex.unlock();
}

}  // namespace kuvela::wifi::fuzz
