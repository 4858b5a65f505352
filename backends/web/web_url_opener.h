// Opens an address in a new browser tab (window.open, the address as it is);
// where the browser refuses (a popup blocker), one line on stderr says so.
#pragma once

#include <string>

#include "platform/url_opener.h"

class WebUrlOpener final : public plat::UrlOpener {
 public:
  void Open(const std::string& url) override;
};
