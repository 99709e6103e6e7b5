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

// Automation only: lets the page print its window through the web view's
// print into PDF files in `folder`, with no dialog.
void enablePrintToFile(WebKitWebView* view, const std::string& folder);

}  // namespace kuvela::host
