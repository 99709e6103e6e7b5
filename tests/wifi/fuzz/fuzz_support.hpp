#pragma once

#include <string>

#include "wifi/json_fields.hpp"
#include "wifi/runtime.hpp"

// What every fuzz target of the Wi-Fi server starts from and checks after
// each input: a state at a fixed instant holding the target's snapshot,
// collaborators signed in, and a state lock that is free again.
namespace kuvela::wifi::fuzz {

// Ends the run at once, so that the fuzzer keeps the input that broke it.
void check(bool condition);

// Applies `snapshot` (JSON text) to the state of `runtime`, at a fixed time.
void prepare(WifiRuntime& runtime, const char* snapshot);

// The token of a sign-in with these credentials (it must succeed).
std::string signIn(WifiState& state, const Json& credentials);

// Every request releases the state lock once it has been answered.
void checkLockFree(WifiRuntime& runtime);

}  // namespace kuvela::wifi::fuzz
