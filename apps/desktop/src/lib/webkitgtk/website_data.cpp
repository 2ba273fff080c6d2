/*
 * Runs WebKit's asynchronous cookie read and data clearing, turning the result or GError into an
 * expected value for the caller. Both functions only start the work; the answer arrives later in
 * the completion callback, through the main loop. A heap copy of the shared answer travels as user
 * data and keeps it alive meanwhile, since PendingAnswers holds only weak references.
 */
#include "website_data.hpp"

#include <utility>

#include "../toolkit/gerror.hpp"

namespace pylo::webkitgtk {

void read_cookies(WebKitNetworkSession* session, const std::string& url, CookiesAnswer answer) {
  webkit_cookie_manager_get_cookies(
      webkit_network_session_get_cookie_manager(session), url.c_str(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the heap copy back, so both the error return and the normal end free it. If
        // fail_all() answered first, calling it does nothing.
        std::unique_ptr<CookiesAnswer> callback(static_cast<CookiesAnswer*>(data));
        GError* error = nullptr;
        GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
        // The error decides, not the list: a null list also stands for no cookies.
        if (error != nullptr) {
          (**callback)(std::unexpected(toolkit::take_gerror(error)));
          return;
        }
        std::vector<toolkit::Cookie> out;
        for (GList* l = list; l != nullptr; l = l->next) {
          auto* c = static_cast<SoupCookie*>(l->data);
          toolkit::Cookie cookie{soup_cookie_get_name(c),
                                 soup_cookie_get_value(c),
                                 soup_cookie_get_domain(c),
                                 soup_cookie_get_path(c),
                                 static_cast<bool>(soup_cookie_get_secure(c)),
                                 static_cast<bool>(soup_cookie_get_http_only(c)),
                                 std::nullopt};
          // A session cookie has no expiry date and keeps nullopt.
          if (GDateTime* expires = soup_cookie_get_expires(c)) cookie.expires = g_date_time_to_unix(expires);
          out.push_back(std::move(cookie));
        }
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        (**callback)(std::move(out));
      },
      new CookiesAnswer(std::move(answer)));
}

void clear_website_data(WebKitNetworkSession* session, ClearedAnswer answer) {
  // A time span of 0 clears data of whatever age.
  webkit_website_data_manager_clear(
      webkit_network_session_get_website_data_manager(session), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer user) {
        std::unique_ptr<ClearedAnswer> callback(static_cast<ClearedAnswer*>(user));
        GError* error = nullptr;
        if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error)) {
          (**callback)(std::unexpected(toolkit::take_gerror(error)));
          return;
        }
        (**callback)({});
      },
      new ClearedAnswer(std::move(answer)));
}

}  // namespace pylo::webkitgtk
