#pragma once

#include "wifi/http.hpp"
#include "wifi/runtime.hpp"

namespace kuvela::wifi {

// Answers a request whose head has been read. The body is read only when the
// route takes one, no larger than the route allows, and for a change only
// once the session is known; it is parsed only when the memory the parse
// takes is free, so devices sending large or deeply structured bodies at once
// cannot take the owner's computer's memory.
Response answerRequest(Request& request, const ReadChunk& read, WifiRuntime& runtime);

}  // namespace kuvela::wifi
