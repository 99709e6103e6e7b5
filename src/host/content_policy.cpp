#include "host/content_policy.hpp"

#include <sstream>

namespace kuvela::host {

std::string contentSecurityPolicy() {
  std::string publisherOrigins;
  std::istringstream hosts(KUVELA_PUBLISHER_HOSTS);
  for (std::string host; hosts >> host;) publisherOrigins += " https://" + host;
  // Scripts, workers included, come only from the page's own files: no
  // inline script, no eval, no data: or blob: script. Record text that ever
  // slipped into markup could not run, and so could not reach the commands.
  return "default-src 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; script-src 'self'; "
         "img-src 'self' data: blob:; "
         "font-src 'self' data:; connect-src 'self'" +
         publisherOrigins + " " + kPageScheme + ": http://127.0.0.1:* http://localhost:*";
}

}  // namespace kuvela::host
