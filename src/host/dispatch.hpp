#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "host/command_table.hpp"

namespace kuvela::host {

// Answers the page's call; always invoked on the main thread.
using ReplyToPage = std::function<void(const CommandOutcome&)>;
// Runs a task on the main thread, later.
using PostToMainThread = std::function<void(std::function<void()>)>;

// Routes one call from the page, {"command": name, "args": {...}}. A
// malformed call, a rejection and a main-thread command are answered before
// returning; a worker command runs on its own thread and its answer is handed
// back through `postToMain`, so `reply` only ever runs on the main thread.
void dispatchCall(std::shared_ptr<const CommandTable> commands, const nlohmann::json& call, ReplyToPage reply,
                  const PostToMainThread& postToMain);

}  // namespace kuvela::host
