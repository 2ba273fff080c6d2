/*
 * Parses absolute addresses into a normal form, so that several spellings of one address come out
 * alike, and resolves references against a base. parse_normalised() does the work, cutting off
 * scheme, fragment, query and authority until the path remains. Percent escapes are normalised
 * before dot segments are removed, so an escaped dot counts as a dot. resolve_url() composes a
 * full address as text and sends it through parse_url(), so its results meet the same rules, and
 * the Url methods put the parts back together.
 */
#include "url.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

namespace pylo::toolkit {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return lower(c) - 'a' + 10;
}
bool is_unreserved(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool is_sub_delim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Characters that may stand unescaped in a path segment or a query (RFC 3986 pchar, plus "/"
// and, for queries, "?").
bool allowed_raw(char c, bool in_query) {
  return is_unreserved(c) || is_sub_delim(c) || c == ':' || c == '@' || c == '/' || (in_query && c == '?');
}

std::string lowercase(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// Decodes escapes of unreserved characters, writes the others in upper case and escapes every
// byte that may not stand raw. Refuses broken escapes.
std::expected<std::string, std::string> normalise_escapes(std::string_view s, bool in_query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // i + 2 must still be a valid index: "%41" has size 3 and passes, while "%4" is refused.
      if (i + 2 >= s.size() || !is_hex(s[i + 1]) || !is_hex(s[i + 2]))
        return std::unexpected(std::string("broken percent escape"));
      char decoded = static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      // "%7e" becomes "~", while "%2f" stays escaped as "%2F", since decoding it would turn data
      // into a path separator.
      if (is_unreserved(decoded)) {
        out += decoded;
      } else {
        out += '%';
        out += upper(s[i + 1]);
        out += upper(s[i + 2]);
      }
      i += 2;
    } else if (allowed_raw(c, in_query)) {
      out += c;
    } else {
      // The byte goes through unsigned char because a negative char would give a wrong index into
      // kHex. Byte 0xC3 is written as "%C3".
      auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

// RFC 3986, section 5.2.4, on a path whose escapes are already normalised.
std::string remove_dot_segments(std::string_view path) {
  // "/a/b/../c/." keeps a and c and ends in a slash: "/a/c/". A ".." with nothing left to remove
  // is dropped, so "/../x" gives "/x"; empty segments are kept.
  std::vector<std::string_view> out;
  bool absolute = !path.empty() && path.front() == '/';
  std::string_view rest = absolute ? path.substr(1) : path;
  bool trailing_slash = false;
  while (true) {
    auto slash = rest.find('/');
    std::string_view seg = rest.substr(0, slash);
    bool last = slash == std::string_view::npos;
    if (seg == ".") {
      trailing_slash = last;
    } else if (seg == "..") {
      if (!out.empty()) out.pop_back();
      trailing_slash = last;
    } else {
      out.push_back(seg);
      trailing_slash = false;
    }
    if (last) break;
    rest = rest.substr(slash + 1);
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += '/';
    result += out[i];
  }
  if (trailing_slash && !result.empty() && result.back() != '/') result += '/';
  return result;
}

// The whole character starting at `i`, for messages: a message cut inside a UTF-8 sequence is no
// longer text. A byte that starts no well-formed sequence is written as an escape.
std::string character_at(std::string_view s, std::size_t i) {
  auto lead = static_cast<unsigned char>(s[i]);
  // The lead byte decides the length. Bytes 0x80 to 0xC1 and those from 0xF5 up cannot start a
  // well-formed sequence and get 0, which leads to the escape, such as "\xFF".
  std::size_t length = lead < 0x80                    ? 1
                       : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
  bool whole = length > 0 && i + length <= s.size();
  for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  if (whole && length >= 3) {
    // Overlong forms, surrogates and code points past U+10FFFF.
    auto second = static_cast<unsigned char>(s[i + 1]);
    whole = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0) && !(lead == 0xF0 && second < 0x90) &&
            !(lead == 0xF4 && second >= 0x90);
  }
  if (whole) return std::string(s.substr(i, length));
  return fmt::format("\\x{:02X}", lead);
}

std::expected<std::string, std::string> parse_host(std::string_view host) {
  if (host.empty()) return std::unexpected(std::string("missing host"));
  if (host.front() == '[') {
    // The shortest bracketed host is "[::]", which has four characters.
    if (host.back() != ']' || host.size() < 4) return std::unexpected(std::string("malformed IPv6 host"));
    for (char c : host.substr(1, host.size() - 2))
      if (!is_hex(c) && c != ':' && c != '.') return std::unexpected(std::string("malformed IPv6 host"));
    return lowercase(host);
  }
  for (std::size_t i = 0; i < host.size(); ++i) {
    char c = host[i];
    if (!is_alpha(c) && !is_digit(c) && c != '-' && c != '.' && c != '_')
      return std::unexpected(fmt::format("invalid character '{}' in host", character_at(host, i)));
  }
  return lowercase(host);
}

std::expected<Url, std::string> parse_normalised(std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass here and are escaped later in the path, query or fragment; in a
    // host, parse_host() refuses them.
    if (b <= 0x20 || b == 0x7F) return std::unexpected(std::string("control character or space in address"));
    if (c == '\\') return std::unexpected(std::string("backslash in address"));
  }
  Url url;
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0]))
    return std::unexpected(std::string("not an absolute address"));
  for (char c : text.substr(0, colon))
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.')
      return std::unexpected(std::string("not an absolute address"));
  url.scheme = lowercase(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);

  // The fragment is cut first because it may contain '?', and the query before the authority
  // because it may contain '/' or '@'. A '?' or '#' with nothing after it gives a part that is
  // present but empty, and to_string() writes the mark again.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    auto fragment = normalise_escapes(rest.substr(hash + 1), true);
    if (!fragment) return std::unexpected(fragment.error());
    url.fragment = std::move(*fragment);
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    auto query = normalise_escapes(rest.substr(question + 1), true);
    if (!query) return std::unexpected(query.error());
    url.query = std::move(*query);
    rest = rest.substr(0, question);
  }

  if (rest.starts_with("//")) {
    url.has_authority = true;
    rest = rest.substr(2);
    auto path_start = rest.find('/');
    std::string_view authority = rest.substr(0, path_start);
    rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
    // The last '@' ends the user info: "a@b@host" has user info "a@b" and host "host".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      url.userinfo = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    auto port_colon = authority.rfind(':');
    // A colon with a ']' after it belongs to an IPv6 host: "[::1]" has no port, while "[::1]:8080"
    // has 8080. Nothing after the colon, as in "host:", counts as no port.
    if (port_colon != std::string_view::npos && authority.find(']', port_colon) == std::string_view::npos) {
      host = authority.substr(0, port_colon);
      port = authority.substr(port_colon + 1);
    }
    auto parsed_host = parse_host(host);
    if (!parsed_host) return std::unexpected(parsed_host.error());
    url.host = std::move(*parsed_host);
    if (!port.empty()) {
      // At most five digits keep the sum well inside unsigned. The range is checked afterwards, so
      // 70000 is refused.
      if (port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit))
        return std::unexpected(std::string("invalid port"));
      unsigned value = 0;
      for (char c : port) value = value * 10 + static_cast<unsigned>(c - '0');
      if (value == 0 || value > 65535) return std::unexpected(std::string("invalid port"));
      if (value != default_port(url.scheme)) url.port = value;
    }
    auto path = normalise_escapes(rest, false);
    if (!path) return std::unexpected(path.error());
    url.path = path->empty() ? "/" : remove_dot_segments(*path);
  } else {
    auto path = normalise_escapes(rest, false);
    if (!path) return std::unexpected(path.error());
    url.path = std::move(*path);
    // Without an authority, dot segments are removed only from a path that starts with a slash;
    // the text of a mailto address changes in its escapes alone.
    if (url.path.starts_with('/')) url.path = remove_dot_segments(url.path);
  }
  return url;
}

}  // namespace

std::optional<unsigned> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80u;
  if (scheme == "https" || scheme == "wss") return 443u;
  return std::nullopt;
}

std::string Url::origin() const {
  // An address without an authority has no host to name, so the scheme and colon stand for it.
  // without_fragment() relies on this to rebuild "scheme:path".
  if (!has_authority) return scheme + ":";
  std::string out = scheme + "://" + host;
  if (port) out += fmt::format(":{}", *port);
  return out;
}

std::string Url::without_fragment() const {
  std::string out = origin();
  if (has_authority && !userinfo.empty()) out.insert(scheme.size() + 3, userinfo + "@");
  out += path;
  if (query) out += "?" + *query;
  return out;
}

std::string Url::to_string() const {
  std::string out = without_fragment();
  if (fragment) out += "#" + *fragment;
  return out;
}

std::expected<Url, std::string> parse_url(std::string_view text) {
  auto url = parse_normalised(text);
  if (!url) return std::unexpected(fmt::format("invalid address {}: {}", text, url.error()));
  return url;
}

std::expected<Url, std::string> resolve_url(const Url& base, std::string_view reference) {
  auto colon = reference.find(':');
  auto first_delim = reference.find_first_of("/?#");
  // A colon before the first '/', '?' or '#' means the reference brings its own scheme. In
  // "a?t=1:2" the colon comes later, so the reference is relative.
  if (colon != std::string_view::npos && (first_delim == std::string_view::npos || colon < first_delim))
    return parse_url(reference);
  if (!base.has_authority)
    return std::unexpected(fmt::format("cannot resolve {} against {}", reference, base.to_string()));

  std::string composed;
  if (reference.starts_with("//")) {
    composed = base.scheme + ":" + std::string(reference);
  } else if (reference.starts_with('/')) {
    composed = base.origin() + std::string(reference);
  } else if (reference.empty() || reference.starts_with('#')) {
    composed = base.without_fragment() + std::string(reference);
  } else if (reference.starts_with('?')) {
    // The base's query goes and its path stays: "?q" against "/a/b?x" gives "/a/b?q".
    composed = base.origin() + base.path + std::string(reference);
  } else {
    // The base path is kept up to its last slash: "c" against "/a/b" gives "/a/c", and "../c"
    // gives "/a/../c", which parse_url() reduces to "/c".
    std::string dir = base.path.substr(0, base.path.rfind('/') + 1);
    composed = base.origin() + dir + std::string(reference);
  }
  return parse_url(composed);
}

}  // namespace pylo::toolkit
