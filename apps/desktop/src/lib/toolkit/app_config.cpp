/*
 * Turns two kinds of configuration text, a version and an http(s) address, into structured values,
 * or returns an error message. The version parser peels optional suffixes off the end before
 * splitting the three core numbers, and passes each piece to small helpers that check characters
 * and ranges. The address parser leaves syntax to GLib, then adds its own demands on scheme and
 * host and gives an address without a path the root path.
 */
#include "app_config.hpp"

#include <charconv>
#include <memory>

#include <glib.h>

#include "gerror.hpp"

namespace pylo::toolkit {
namespace {

bool is_numeric_identifier(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Checks dot-separated identifiers of ASCII letters, digits and hyphens. Empty parts fail, so
// "rc..1" and "rc." are both rejected.
bool valid_identifiers(std::string_view dotted) {
  if (dotted.empty()) return false;
  std::size_t start = 0;
  while (true) {
    auto dot = dotted.find('.', start);
    auto part = dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    for (char c : part)
      if (!g_ascii_isalnum(c) && c != '-') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

std::expected<std::uint64_t, std::string> parse_core_number(std::string_view s, const std::string& text) {
  // A lone "0" is fine, but "01" is not.
  if (!is_numeric_identifier(s) || (s.size() > 1 && s[0] == '0'))
    return std::unexpected("invalid version \"" + text + "\"");
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The digits are already checked, so what can still fail here is a number too large for 64 bits.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::unexpected("invalid version \"" + text + "\"");
  return value;
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(const std::string& text) {
  std::string_view rest = text;
  SemVer v;
  // The build part is cut first because it may itself contain "-": in "1.2.3+a-b" the hyphen
  // belongs to the build, not to a pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build)) return std::unexpected("invalid version \"" + text + "\"");
    rest = rest.substr(0, plus);
  }
  // Only the first hyphen separates, so "1.0.0-rc-1" has the pre-release "rc-1".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(v.pre_release)) return std::unexpected("invalid version \"" + text + "\"");
    rest = rest.substr(0, dash);
  }
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::unexpected("invalid version \"" + text + "\"");
    parts[i] = rest.substr(0, dot);
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  }
  std::uint64_t* fields[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = parse_core_number(parts[i], text);
    if (!n) return std::unexpected(n.error());
    *fields[i] = *n;
  }
  return v;
}

std::expected<ParsedUrl, std::string> parse_absolute_url(const std::string& text) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
  if (uri == nullptr) return std::unexpected(take_gerror(error));
  // From here the URI is released on every return. The strings read from `uri` belong to it, so
  // they are copied into `out`.
  std::unique_ptr<GUri, decltype(&g_uri_unref)> owned(uri, g_uri_unref);
  ParsedUrl out;
  out.scheme = g_uri_get_scheme(uri);
  if (out.scheme != "http" && out.scheme != "https") return std::unexpected("unsupported scheme in \"" + text + "\"");
  const char* host = g_uri_get_host(uri);
  if (host == nullptr || *host == '\0') return std::unexpected("no host in \"" + text + "\"");
  out.host = host;
  // GLib gives -1 when the address names no port; no scheme default is filled in.
  out.port = g_uri_get_port(uri);
  out.path = g_uri_get_path(uri);
  if (out.path.empty()) {
    // "http://host:port" names the root page.
    out.path = "/";
    // A GUri cannot be changed, so a new one is built with the root path. It must be complete
    // before the reset below, which frees the old URI along with `host` and the other borrowed
    // strings.
    GUri* rooted = g_uri_build(G_URI_FLAGS_NONE, g_uri_get_scheme(uri), g_uri_get_userinfo(uri), host, out.port, "/",
                               g_uri_get_query(uri), g_uri_get_fragment(uri));
    owned.reset(rooted);
  }
  // Reads from `owned`, not `uri`, which no longer exists if the path was replaced.
  char* normalised = g_uri_to_string(owned.get());
  out.text = normalised;
  g_free(normalised);
  return out;
}

}  // namespace pylo::toolkit
