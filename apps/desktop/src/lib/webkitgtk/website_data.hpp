#pragma once
// What a network session keeps of the sites it visited: reading its cookies, clearing it all.
#include <webkit/webkit.h>

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "../toolkit/webview_host.hpp"
#include "main_thread.hpp"

namespace pylo::webkitgtk {

using CookiesAnswer = std::shared_ptr<OnceAnswer<std::expected<std::vector<toolkit::Cookie>, std::string>>>;
using ClearedAnswer = std::shared_ptr<OnceAnswer<std::expected<void, std::string>>>;

void read_cookies(WebKitNetworkSession* session, const std::string& url, CookiesAnswer answer);
void clear_website_data(WebKitNetworkSession* session, ClearedAnswer answer);

}  // namespace pylo::webkitgtk
