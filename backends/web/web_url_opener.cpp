/*
 * Asks the page for a new tab and reports a refusal, without retrying.
 */
#include "backends/web/web_url_opener.h"

#include <cstdio>

#include "backends/web/page.h"

void WebUrlOpener::Open(const std::string& url) {
  if (!web::OpenInNewTab(url)) std::fprintf(stderr, "the browser did not open %s (a blocked popup?)\n", url.c_str());
}
