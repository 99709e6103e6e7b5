/*
 * Holds the named commands with their argument specs and running place. It checks a page call
 * against them and runs the handler, turning any exception into a failure outcome. rejection is
 * the check alone; invoke repeats it before any handler runs, so it may also be called without an
 * earlier check.
 */
#include "host/command_table.hpp"

#include <exception>
#include <stdexcept>

namespace kuvela::host {
namespace {

// Integer takes only JSON integers, so a call passing 3.0 for an Integer argument is refused even
// though its value is whole.
bool hasType(const nlohmann::json& value, ArgType type) {
  switch (type) {
    case ArgType::Text:
      return value.is_string();
    case ArgType::Integer:
      return value.is_number_integer();
    case ArgType::Boolean:
      return value.is_boolean();
  }
  // Reached only for a value outside the enum, which matches no JSON type.
  return false;
}

std::string typeName(ArgType type) {
  switch (type) {
    case ArgType::Text:
      return "texte";
    case ArgType::Integer:
      return "nombre entier";
    case ArgType::Boolean:
      return "booléen";
  }
  return "valeur";
}

}  // namespace

void CommandTable::add(std::string name, std::vector<ArgSpec> args, RunsOn runsOn, Handler handler) {
  // A repeated name is a registration error, so it throws when the table is built rather than
  // letting one handler silently replace another.
  if (commands_.contains(name)) throw std::logic_error("command registered twice: " + name);
  commands_.emplace(std::move(name), Command{std::move(args), runsOn, std::move(handler)});
}

bool CommandTable::contains(const std::string& name) const { return commands_.contains(name); }

RunsOn CommandTable::runsOn(const std::string& name) const { return commands_.at(name).runsOn; }

std::string CommandTable::rejection(const std::string& name, const nlohmann::json& args) const {
  auto found = commands_.find(name);
  if (found == commands_.end()) return "Commande inconnue : « " + name + " »";
  if (!args.is_object()) return "Arguments invalides pour la commande « " + name + " » : objet attendu";
  // Only the listed arguments are checked, in spec order, and the first problem is the one
  // reported; extra keys in the object pass unchecked.
  for (const auto& spec : found->second.args) {
    auto value = args.find(spec.name);
    if (value == args.end()) {
      return "Argument « " + spec.name + " » manquant pour la commande « " + name + " »";
    }
    if (!hasType(*value, spec.type)) {
      return "Argument « " + spec.name + " » invalide pour la commande « " + name +
             " » : " + typeName(spec.type) + " attendu";
    }
  }
  return {};
}

CommandOutcome CommandTable::invoke(const std::string& name, const nlohmann::json& args) const {
  // After this check the name is known, so the at() that follows cannot throw.
  if (auto refused = rejection(name, args); !refused.empty()) return CommandOutcome::failure(refused);
  const Command& command = commands_.at(name);
  try {
    return command.handler(args);
  } catch (const std::exception& error) {
    return CommandOutcome::failure(interruptionText(command.runsOn, error.what()));
  } catch (...) {
    return CommandOutcome::failure(interruptionText(command.runsOn, "erreur inconnue"));
  }
}

// The wording tells a worker task that broke off from a main-thread command that failed inside.
std::string CommandTable::interruptionText(RunsOn runsOn, const std::string& error) {
  if (runsOn == RunsOn::Worker) return "Tâche interrompue : " + error;
  return "Erreur interne de la commande : " + error;
}

}  // namespace kuvela::host
