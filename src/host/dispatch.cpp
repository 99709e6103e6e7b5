/*
 * Checks the shape of one page call and its arguments, then runs the command. A main-thread
 * command runs at once; a worker command runs on a detached thread. The worker's outcome is posted
 * back to the main thread, where the reply is called.
 */
#include "host/dispatch.hpp"

#include <system_error>
#include <thread>

namespace kuvela::host {

void dispatchCall(std::shared_ptr<const CommandTable> commands, const nlohmann::json& call, ReplyToPage reply,
                  const PostToMainThread& postToMain) {
  if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
    reply(CommandOutcome::failure("Appel de commande invalide"));
    return;
  }
  auto name = call["command"].get<std::string>();
  // A call without args gets null, which rejection refuses as not an object, even for a command
  // with no arguments.
  auto args = call.contains("args") ? call["args"] : nlohmann::json();
  if (auto refused = commands->rejection(name, args); !refused.empty()) {
    reply(CommandOutcome::failure(refused));
    return;
  }
  if (commands->runsOn(name) == RunsOn::MainThread) {
    reply(commands->invoke(name, args));
    return;
  }
  // The reply moves into the task posted back, so it is also released on the
  // main thread.
  auto shared = std::make_shared<ReplyToPage>(std::move(reply));
  try {
    // The table's shared pointer is copied into the thread, so the table outlives dispatchCall
    // while the worker still runs.
    std::thread([commands, name, args = std::move(args), shared, postToMain]() mutable {
      auto outcome = commands->invoke(name, args);
      postToMain([shared = std::move(shared), outcome = std::move(outcome)] { (*shared)(outcome); });
    }).detach();
  } catch (const std::system_error& error) {
    (*shared)(CommandOutcome::failure(CommandTable::interruptionText(RunsOn::Worker, error.what())));
  }
}

}  // namespace kuvela::host
