/*
 * Opens the GTK window holding the web view on the embedded page and runs the GTK main loop until
 * that window is destroyed. runDesktopWindow builds, in order, a web context with the storage
 * folders, the private page scheme and optional automation; a web view bound to the command
 * bridge, whose navigation is locked to the page origin; and a window sized to the monitor's work
 * area. Desktop lives on runDesktopWindow's stack and the signal handlers reach it by raw pointer,
 * which stays valid while gtk_main runs.
 */
#include "host/desktop_window.hpp"

#include <gtk/gtk.h>

#include "host/content_policy.hpp"
#include "host/desktop_parts.hpp"
#include "platform/paths.hpp"

namespace kuvela::host {
namespace {

// window is reset to null by its destroy handler, so a later closeWindow finds nothing to destroy
// twice.
struct Desktop {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

bool isPageAddress(const char* uri) {
  std::string address = uri != nullptr ? uri : "";
  return address.starts_with(std::string(kPageOrigin) + "/");
}

// The bridge cannot tell which frame sent a message, so nothing but the
// embedded page may ever load: links leave only through the link command.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
  // Requests for new windows are always refused, so no second view can be opened.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Other decision types, such as responses, return FALSE and get WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Blank frames may load only when they are reached directly; a redirect that ends on about:blank
  // is refused.
  bool blankFrame = !webkit_navigation_action_is_redirect(action) && uri != nullptr &&
                    (std::string(uri) == "about:blank" || std::string(uri) == "about:srcdoc");
  if (isPageAddress(uri) || blankFrame) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// A driver asking for a new view gets the existing one, so automation always works in the single
// window.
WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer data) {
  return static_cast<Desktop*>(data)->view;
}

void closeWindow(Desktop& desktop) {
  if (desktop.window != nullptr) gtk_widget_destroy(desktop.window);
}

// Names the application to the automation session. When the session closes, the window is
// destroyed, which also ends the main loop through its destroy handler.
void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "kuvela-centre-soins");
  webkit_application_info_set_version(info, 2, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), data);
  g_signal_connect_swapped(
      session, "will-close",
      G_CALLBACK(+[](gpointer desktop) { closeWindow(*static_cast<Desktop*>(desktop)); }), data);
}

WebKitWebContext* createWebContext(const AppContext& context, const DesktopOptions& options,
                                   Desktop& desktop) {
  // Records and cache go under the context's folders. The data manager is unreffed once the web
  // context holds it.
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", context.storageFolder.c_str(),
                                      "base-cache-directory", context.cacheFolder.c_str(), nullptr);
  WebKitWebContext* webContext = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(webContext, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  registerPageScheme(webContext, context);
  // Automation is switched on only when the option asks for it; otherwise the context refuses
  // driver sessions.
  if (options.automation) {
    webkit_web_context_set_automation_allowed(webContext, TRUE);
    g_signal_connect(webContext, "automation-started", G_CALLBACK(onAutomationStarted), &desktop);
  }
  return webContext;
}

WebKitWebView* createWebView(WebKitWebContext* webContext, std::shared_ptr<const CommandTable> commands,
                             const DesktopOptions& options) {
  WebKitUserContentManager* bridge = createBridge(std::move(commands), options.updateKeys);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext,
                                            "user-content-manager", bridge, "is-controlled-by-automation",
                                            options.automation ? TRUE : FALSE, nullptr));
  // The view holds its own reference to the manager that createBridge handed over, so the caller's
  // reference is dropped here.
  g_object_unref(bridge);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // The inspector stays off, and scripts cannot open windows on their own.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  // Print to file needs both automation and a folder; otherwise printing keeps the normal dialog.
  if (options.automation && !options.printFolder.empty()) enablePrintToFile(view, options.printFolder);
  return view;
}

// The work area of the primary monitor (or the first one), panels and docks left out.
std::optional<WindowSize> monitorWorkArea() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  // Falls back to monitor 0 when no primary monitor is set. With no monitor at all,
  // fitWindowToWorkArea receives nullopt.
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return WindowSize{area.width, area.height};
}

GtkWidget* createWindow(const WindowConfig& config) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_widget_set_name(window, config.label.c_str());
  WindowSize size = fitWindowToWorkArea(config, monitorWorkArea());
  gtk_window_set_default_size(GTK_WINDOW(window), size.width, size.height);
  // The configured minimum size is the only geometry hint applied; the default size above may
  // still be changed by the user.
  GdkGeometry limits{};
  limits.min_width = config.minWidth;
  limits.min_height = config.minHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  return window;
}

}  // namespace

std::optional<std::string> runDesktopWindow(const AppContext& context,
                                            std::shared_ptr<const CommandTable> commands,
                                            const DesktopOptions& options) {
  if (!options.automation) {
    // WebKit opens a remote inspector listener when these are set.
    platform::unsetEnvironment("WEBKIT_INSPECTOR_SERVER");
    platform::unsetEnvironment("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  // Without a display this returns an error text instead of aborting the process.
  if (!gtk_init_check(nullptr, nullptr)) return "impossible d'ouvrir l'affichage graphique";

  Desktop desktop;
  WebKitWebContext* webContext = createWebContext(context, options, desktop);
  desktop.view = createWebView(webContext, std::move(commands), options);
  desktop.window = createWindow(context.window);
  if (desktop.view == nullptr || desktop.window == nullptr) return "création de la fenêtre impossible";

  gtk_container_add(GTK_CONTAINER(desktop.window), GTK_WIDGET(desktop.view));
  // A page calling window.close() raises the view's close signal, which destroys the window.
  g_signal_connect_swapped(desktop.view, "close",
                           G_CALLBACK(+[](gpointer data) { closeWindow(*static_cast<Desktop*>(data)); }),
                           &desktop);
  // Clearing the pointer before quitting keeps closeWindow from touching a destroyed widget.
  // gtk_main_quit makes gtk_main below return.
  g_signal_connect(desktop.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<Desktop*>(data)->window = nullptr;
                     gtk_main_quit();
                   }),
                   &desktop);
  // The load starts before the window is shown, so the first frame is already the page.
  webkit_web_view_load_uri(desktop.view, kEntryPage);
  gtk_widget_show_all(desktop.window);
  gtk_main();
  // Released only after the loop, once no view or handler still needs the context.
  g_object_unref(webContext);
  return std::nullopt;
}

}  // namespace kuvela::host
