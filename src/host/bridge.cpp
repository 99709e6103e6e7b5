#include <string>
#include <system_error>
#include <thread>

#include "host/desktop_parts.hpp"

namespace kuvela::host {
namespace {

constexpr const char* kHandlerName = "kuvela";

// Runs in the top frame before any page script. The page finds the host
// through these two frozen objects; `post` is captured now so a page script
// replacing window.webkit later cannot intercept calls.
constexpr const char* kBridgeScript = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kuvela;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const invoke = (command, args) => {
    try {
      return post({ command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(error);
    }
  };
  const define = (name, value) =>
    Object.defineProperty(window, name, { value: Object.freeze(value), writable: false, configurable: false });
  define('__KUVELA__', { core: Object.freeze({ invoke }) });
  define('__KUVELA_INTERNALS__', { invoke });
})();)JS";

struct BridgeState {
  std::shared_ptr<const CommandTable> commands;
};

void reply(WebKitScriptMessageReply* reply, JSCContext* context, const CommandOutcome& outcome) {
  if (!outcome.ok) {
    webkit_script_message_reply_return_error_message(reply, outcome.error.c_str());
    return;
  }
  auto json = outcome.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  JSCValue* value = jsc_value_new_from_json(context, json.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// A reply kept alive across threads; released on the main thread only.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  CommandOutcome outcome;
};

gboolean deliverPendingReply(gpointer data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  reply(pending->reply, pending->context, pending->outcome);
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  return G_SOURCE_REMOVE;
}

void runOnWorker(std::shared_ptr<const CommandTable> commands, std::string name, nlohmann::json args,
                 WebKitScriptMessageReply* messageReply, JSCContext* context) {
  auto pending = std::make_unique<PendingReply>(
      PendingReply{webkit_script_message_reply_ref(messageReply), JSC_CONTEXT(g_object_ref(context)), {}});
  PendingReply* handle = pending.get();
  try {
    std::thread([commands, name = std::move(name), args = std::move(args), handle] {
      handle->outcome = commands->invoke(name, args);
      g_idle_add(deliverPendingReply, handle);
    }).detach();
    pending.release();
  } catch (const std::system_error& error) {
    pending->outcome = CommandOutcome::failure(CommandTable::interruptionText(RunsOn::Worker, error.what()));
    deliverPendingReply(pending.release());
  }
}

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* messageReply,
                   gpointer data) {
  const auto& commands = static_cast<BridgeState*>(data)->commands;
  JSCContext* context = jsc_value_get_context(message);
  char* text = jsc_value_to_json(message, 0);
  auto call = nlohmann::json::parse(text != nullptr ? text : "", nullptr, false);
  g_free(text);
  if (!call.is_object() || !call.contains("command") || !call["command"].is_string()) {
    webkit_script_message_reply_return_error_message(messageReply, "Appel de commande invalide");
    return TRUE;
  }
  auto name = call["command"].get<std::string>();
  auto args = call.contains("args") ? call["args"] : nlohmann::json();
  if (auto refused = commands->rejection(name, args); !refused.empty()) {
    webkit_script_message_reply_return_error_message(messageReply, refused.c_str());
    return TRUE;
  }
  if (commands->runsOn(name) == RunsOn::Worker) {
    runOnWorker(commands, std::move(name), std::move(args), messageReply, context);
  } else {
    reply(messageReply, context, commands->invoke(name, args));
  }
  return TRUE;
}

}  // namespace

WebKitUserContentManager* createBridge(std::shared_ptr<const CommandTable> commands) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  auto state = std::make_unique<BridgeState>(BridgeState{std::move(commands)});
  g_signal_connect_data(
      manager, "script-message-with-reply-received::kuvela", G_CALLBACK(onMessage), state.release(),
      [](gpointer data, GClosure*) { std::unique_ptr<BridgeState>(static_cast<BridgeState*>(data)); },
      GConnectFlags{});
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  return manager;
}

}  // namespace kuvela::host
