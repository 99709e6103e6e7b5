#pragma once

// Pieces of the desktop window shared between its source files.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "host/app_context.hpp"
#include "host/command_table.hpp"

namespace kuvela::host {

// Serves the embedded page on the private scheme of `context`.
void registerPageScheme(WebKitWebContext* webContext, const AppContext& context);

// Injects the page's invoke functions and routes its messages to `commands`;
// `updateKeys` (automation only) travel with them. The returned manager is
// owned by the caller.
WebKitUserContentManager* createBridge(std::shared_ptr<const CommandTable> commands,
                                       const std::vector<std::string>& updateKeys);

// The paper of the page's next print, as the page last announced it.
struct PrintLayout {
  bool landscape = false;
};

// An A4 page setup in the given orientation; owned by the caller.
GtkPageSetup* a4PageSetup(bool landscape);

// True when a page message {orientation} asks for landscape.
bool asksLandscape(JSCValue* message);

// Lets the page announce the orientation of its next print, and starts every
// print operation of `view`, the system dialog included, on A4 paper in it.
std::shared_ptr<const PrintLayout> followPrintLayout(WebKitWebView* view);

// Automation only: lets the page print its window through the web view's
// print into PDF files in `folder`, with no dialog, on the paper of `layout`.
void enablePrintToFile(WebKitWebView* view, const std::string& folder, std::shared_ptr<const PrintLayout> layout);

}  // namespace kuvela::host
