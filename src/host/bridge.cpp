#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/desktop_parts.hpp"
#include "host/dispatch.hpp"

namespace kuvela::host {
namespace {

constexpr const char* kHandlerName = "kuvela";

// Runs in the top frame before any page script. The page finds the host
// through these two frozen objects; `post` is captured now so a page script
// replacing window.webkit later cannot intercept calls. The internal object
// also carries the update keys of a test publisher (automation only): set by
// the host before the page runs and frozen, no page script can add one.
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
  const updateKeys = UPDATE_KEYS;
  define('__KUVELA_INTERNALS__', updateKeys.length ? { invoke, updateKeys: Object.freeze(updateKeys) } : { invoke });
})();)JS";

std::string bridgeScript(const std::vector<std::string>& updateKeys) {
  std::string script = kBridgeScript;
  static const std::string kPlaceholder = "UPDATE_KEYS";
  script.replace(script.find(kPlaceholder), kPlaceholder.size(), nlohmann::json(updateKeys).dump());
  return script;
}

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

// Keeps the page's pending promise and its script context alive until the
// answer; released on the main thread like every other WebKit object.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  void answer(const CommandOutcome& outcome) { reply(reply_, context_, outcome); }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

gboolean runPostedTask(gpointer data) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
  return G_SOURCE_REMOVE;
}

void postToMainThread(std::function<void()> task) {
  g_idle_add(runPostedTask, std::make_unique<std::function<void()>>(std::move(task)).release());
}

gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* messageReply,
                   gpointer data) {
  char* text = jsc_value_to_json(message, 0);
  auto call = nlohmann::json::parse(text != nullptr ? text : "", nullptr, false);
  g_free(text);
  auto pending = std::make_shared<PendingReply>(messageReply, jsc_value_get_context(message));
  dispatchCall(
      static_cast<BridgeState*>(data)->commands, call,
      [pending](const CommandOutcome& outcome) { pending->answer(outcome); }, postToMainThread);
  return TRUE;
}

}  // namespace

WebKitUserContentManager* createBridge(std::shared_ptr<const CommandTable> commands,
                                       const std::vector<std::string>& updateKeys) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  auto state = std::make_unique<BridgeState>(BridgeState{std::move(commands)});
  g_signal_connect_data(
      manager, "script-message-with-reply-received::kuvela", G_CALLBACK(onMessage), state.release(),
      [](gpointer data, GClosure*) { std::unique_ptr<BridgeState>(static_cast<BridgeState*>(data)); },
      GConnectFlags{});
  WebKitUserScript* script =
      webkit_user_script_new(bridgeScript(updateKeys).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  return manager;
}

}  // namespace kuvela::host
