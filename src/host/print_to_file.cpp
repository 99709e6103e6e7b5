/*
 * Under automation, lets the page print its window to a PDF file without a dialog.
 * enablePrintToFile registers a script message handler whose state (view, folder and shared
 * layout) lives until that handler is disconnected. Each message starts a WebKit print operation
 * on the file printer, on A4 paper in the orientation the page last announced. A PrintJob holds
 * the page's reply until the operation ends: finished resolves the promise with the file path, and
 * failed rejects it.
 */
#include <gtk/gtk.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "files/safe_file_name.hpp"
#include "host/desktop_parts.hpp"

namespace kuvela::host {
namespace {

// The page posts to this handler name; both sides must use the same text.
constexpr const char* kPrintHandlerName = "kuvelaImpressionFichier";
// The printer name GTK gives its file printer, chosen so no physical printer or dialog is
// involved.
constexpr const char* kFilePrinterName = "Print to File";

struct PrintToFile {
  WebKitWebView* view;
  std::string folder;
  std::shared_ptr<const PrintLayout> layout;
};

// One print in progress: the page's pending promise and where the file goes.
struct PrintJob {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string path;
  bool failed = false;

  // Takes its own references to the reply and the script context so they survive the handler's
  // return. Copies are deleted so the destructor never releases them twice.
  PrintJob(WebKitScriptMessageReply* messageReply, JSCContext* scriptContext, std::string target)
      : reply(webkit_script_message_reply_ref(messageReply)),
        context(JSC_CONTEXT(g_object_ref(scriptContext))),
        path(std::move(target)) {}
  ~PrintJob() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
};

void answerPath(PrintJob& job) {
  JSCValue* value = jsc_value_new_string(job.context, job.path.c_str());
  webkit_script_message_reply_return_value(job.reply, value);
  g_object_unref(value);
}

// Rejects the page's promise and marks the job, so finished does not also resolve it. The job
// itself is deleted only in onPrintFinished.
void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  job->failed = true;
  std::string text =
      std::string("impression vers fichier impossible : ") + (error != nullptr ? error->message : "");
  webkit_script_message_reply_return_error_message(job->reply, text.c_str());
}

void onPrintFinished(WebKitPrintOperation* operation, gpointer data) {
  // Takes back ownership of the job released in onPrintMessage, and drops the reference that
  // webkit_print_operation_new gave.
  std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
  if (!job->failed) answerPath(*job);
  g_object_unref(operation);
}

GtkPrintSettings* fileSettings(const std::string& path) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, kFilePrinterName);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  // The output setting expects a URI, so the file path is converted.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  return settings;
}

// The page asks with {nom}, after announcing the orientation as for any
// print; the promise resolves with the written file's path once the print
// job has finished.
gboolean onPrintMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                        gpointer data) {
  auto* target = static_cast<PrintToFile*>(data);
  char* text = jsc_value_to_json(message, 0);
  auto request = nlohmann::json::parse(text != nullptr ? text : "", nullptr, false);
  g_free(text);
  // A message that is not an object, or that lacks nom, yields an empty name; files::safeFileName
  // receives impression as its second argument.
  std::string name = request.is_object() ? request.value("nom", "") : "";
  std::string path = target->folder + "/" + files::safeFileName(name, "impression") + ".pdf";

  // The job is held by unique_ptr while the operation is set up and released only just before the
  // signals take the raw pointer.
  auto job = std::make_unique<PrintJob>(reply, jsc_value_get_context(message), path);
  WebKitPrintOperation* operation = webkit_print_operation_new(target->view);
  GtkPrintSettings* settings = fileSettings(path);
  GtkPageSetup* setup = a4PageSetup(target->layout->landscape);
  webkit_print_operation_set_print_settings(operation, settings);
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(settings);
  g_object_unref(setup);
  PrintJob* pending = job.release();
  g_signal_connect(operation, "failed", G_CALLBACK(onPrintFailed), pending);
  g_signal_connect(operation, "finished", G_CALLBACK(onPrintFinished), pending);
  // Printing completes later; returning TRUE tells WebKit that the reply will be answered after
  // this handler returns.
  webkit_print_operation_print(operation);
  return TRUE;
}

}  // namespace

void enablePrintToFile(WebKitWebView* view, const std::string& folder, std::shared_ptr<const PrintLayout> layout) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kPrintHandlerName, nullptr);
  auto state = std::make_unique<PrintToFile>(PrintToFile{view, folder, std::move(layout)});
  // The destroy function deletes the PrintToFile state when the handler is disconnected or the
  // manager is finalized.
  g_signal_connect_data(
      manager, (std::string("script-message-with-reply-received::") + kPrintHandlerName).c_str(),
      G_CALLBACK(onPrintMessage), state.release(),
      [](gpointer data, GClosure*) { std::unique_ptr<PrintToFile>(static_cast<PrintToFile*>(data)); },
      GConnectFlags{});
}

}  // namespace kuvela::host
