#include <gtk/gtk.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "host/desktop_parts.hpp"

namespace kuvela::host {
namespace {

constexpr const char* kLayoutHandlerName = "kuvelaMiseEnPage";

using SharedLayout = std::shared_ptr<PrintLayout>;

void releaseLayout(gpointer data, GClosure*) { delete static_cast<SharedLayout*>(data); }

// The page announces {orientation} and waits for the answer before it
// prints, so the print operation that follows finds the right paper.
gboolean onLayoutMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
  (*static_cast<SharedLayout*>(data))->landscape = asksLandscape(message);
  JSCValue* done = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, done);
  g_object_unref(done);
  return TRUE;
}

// Returning FALSE lets the web view open the system print dialog, which
// starts from this page setup: a landscape document is not laid on portrait
// paper unless the person chooses so there.
gboolean onPrint(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  GtkPageSetup* setup = a4PageSetup((*static_cast<SharedLayout*>(data))->landscape);
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
  return FALSE;
}

}  // namespace

bool asksLandscape(JSCValue* message) {
  char* text = jsc_value_to_json(message, 0);
  auto request = nlohmann::json::parse(text != nullptr ? text : "", nullptr, false);
  g_free(text);
  if (!request.is_object()) return false;
  auto orientation = request.find("orientation");
  return orientation != request.end() && orientation->is_string() && *orientation == "landscape";
}

GtkPageSetup* a4PageSetup(bool landscape) {
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup, a4);
  gtk_paper_size_free(a4);
  gtk_page_setup_set_orientation(setup,
                                 landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  return setup;
}

std::shared_ptr<const PrintLayout> followPrintLayout(WebKitWebView* view) {
  auto layout = std::make_shared<PrintLayout>();
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kLayoutHandlerName, nullptr);
  g_signal_connect_data(manager, (std::string("script-message-with-reply-received::") + kLayoutHandlerName).c_str(),
                        G_CALLBACK(onLayoutMessage), new SharedLayout(layout), releaseLayout, GConnectFlags{});
  g_signal_connect_data(view, "print", G_CALLBACK(onPrint), new SharedLayout(layout), releaseLayout,
                        GConnectFlags{});
  return layout;
}

}  // namespace kuvela::host
