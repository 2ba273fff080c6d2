/*
 * Answers requests for the app scheme from the context's assets. Registration gives WebKit a heap
 * record that every request callback reads; the callback checks the host, looks up the path and
 * finishes the request with either an error or a response.
 */
#include "app_scheme.hpp"

#include <expected>
#include <string_view>
#include <utility>

#include "../toolkit/url.hpp"
#include "gobject_ptr.hpp"

namespace pylo::webkitgtk {
namespace {

// Owned by the registration, whose destroy callback deletes it; `context` is only borrowed.
struct Served {
  const toolkit::Context* context;
  std::string page_policy;
};

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* self = static_cast<const Served*>(data);
  // Relaxed: a stray "%" (a link's "?q=100%") is the page's to read, not a reason to refuse it.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request),
                          static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr);
  const char* host = uri != nullptr ? g_uri_get_host(uri) : nullptr;
  // The host is compared and the path copied before the unref below, because both strings belong
  // to `uri`.
  bool ours = host != nullptr && std::string_view(host) == "localhost";
  std::string path = uri != nullptr ? g_uri_get_path(uri) : "";
  if (uri != nullptr) g_uri_unref(uri);
  // Starts out as the refusal, so an address that fails to parse and one with another host both
  // end in the not-found error without an asset lookup.
  std::expected<toolkit::ServedAsset, std::string> served =
      std::unexpected(std::string("unknown host in ") + webkit_uri_scheme_request_get_uri(request));
  if (ours) served = self->context->assets.serve(path);
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // Moved to the heap because WebKit may read the stream after this function returns; the GBytes
  // wraps the buffer without copying and deletes it with its last reference.
  auto* body = new toolkit::Bytes(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<toolkit::Bytes*>(p); }, body);
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes)));
  // The stream holds its own reference, so this drops only the local one, after the size was read.
  g_bytes_unref(bytes);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  if (served->is_page) soup_message_headers_append(headers, "Content-Security-Policy", self->page_policy.c_str());
  // The response takes ownership of `headers`, which is why only the response is released below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void register_app_scheme(WebKitWebContext* web_context, const toolkit::Context& context, std::string page_policy) {
  webkit_web_context_register_uri_scheme(web_context, toolkit::kAppScheme, &on_scheme_request,
                                         new Served{&context, std::move(page_policy)},
                                         [](gpointer data) { delete static_cast<Served*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, toolkit::kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, toolkit::kAppScheme);
}

}  // namespace pylo::webkitgtk
