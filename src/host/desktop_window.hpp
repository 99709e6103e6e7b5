#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/app_context.hpp"
#include "host/command_table.hpp"

namespace kuvela::host {

struct DesktopOptions {
  // Lets WebKitWebDriver drive the window; tests only.
  bool automation = false;
  // With automation: prints go to PDF files in this folder instead of the dialog.
  std::string printFolder;
  // With automation: extra keys the page trusts for update manifests.
  std::vector<std::string> updateKeys;
};

// Opens the main window on the embedded page and runs the event loop until
// the window closes. Answers the underlying error text when the window or
// web view could not be created.
std::optional<std::string> runDesktopWindow(const AppContext& context,
                                            std::shared_ptr<const CommandTable> commands,
                                            const DesktopOptions& options);

}  // namespace kuvela::host
