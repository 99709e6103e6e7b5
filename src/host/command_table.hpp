#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kuvela::host {

enum class ArgType { Text, Integer, Boolean };

struct ArgSpec {
  std::string name;
  ArgType type;
};

// What a command answers: a JSON value (a text holding JSON, a plain text, or
// null) or one French error text that rejects the page's call.
struct CommandOutcome {
  bool ok = true;
  nlohmann::json value;
  std::string error;

  static CommandOutcome success(nlohmann::json value) { return {true, std::move(value), {}}; }
  static CommandOutcome failure(std::string error) { return {false, nullptr, std::move(error)}; }
};

enum class RunsOn { MainThread, Worker };

// The one place where native commands are registered. Arguments are checked
// here (unknown command, missing key, wrong JSON type) before any command code
// runs; a handler receives an argument object whose keys and types are valid.
class CommandTable {
 public:
  using Handler = std::function<CommandOutcome(const nlohmann::json& args)>;

  void add(std::string name, std::vector<ArgSpec> args, RunsOn runsOn, Handler handler);

  bool contains(const std::string& name) const;
  RunsOn runsOn(const std::string& name) const;

  // Checks the arguments then runs the command on the calling thread. A
  // handler that throws becomes a failure; nothing escapes.
  CommandOutcome invoke(const std::string& name, const nlohmann::json& args) const;

  // The argument check alone: empty when the call may run.
  std::string rejection(const std::string& name, const nlohmann::json& args) const;

  // The failure text of a command that broke off (threw, or its worker could
  // not run) instead of answering.
  static std::string interruptionText(RunsOn runsOn, const std::string& error);

 private:
  struct Command {
    std::vector<ArgSpec> args;
    RunsOn runsOn;
    Handler handler;
  };
  std::map<std::string, Command> commands_;
};

}  // namespace kuvela::host
