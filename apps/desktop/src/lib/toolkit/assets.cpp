/*
 * Answers page requests from a table of Brotli streams held in the program. A request path is
 * percent-decoded and tried against several candidate names, each by binary search in the table;
 * the match is decompressed, checked against its recorded size and labelled with a content type
 * taken from its extension. The table is only read, and it must be sorted by path for the search
 * to work.
 */
#include "assets.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

namespace pylo::toolkit {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Malformed escapes stay as they are, as a browser would leave them.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // An escape needs two characters after the percent sign: "%41" becomes "A", while "%4" at the
    // end is copied through unchanged.
    if (in[i] == '%' && i + 2 < in.size()) {
      int hi = hex_value(in[i + 1]);
      int lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += in[i];
  }
  return out;
}

}  // namespace

const EmbeddedFile* EmbeddedAssets::find_exact(std::string_view absolute_path) const {
  auto files = table_.files;
  // The search gives the first path not less than the wanted one, which may be a different file,
  // so equality is tested afterwards.
  auto it = std::ranges::lower_bound(files, absolute_path, {}, &EmbeddedFile::path);
  if (it == files.end() || it->path != absolute_path) return nullptr;
  return &*it;
}

// For "/help/" the candidates are "/help", "/help.html", "/help/index.html" and "/index.html", in
// that order. A bare "/" is emptied and becomes "index.html". As the last candidate is the start
// page, an unknown path gets that page, and nullopt comes back only when the table has no
// "/index.html".
std::optional<std::string> EmbeddedAssets::resolve(std::string_view request_path) const {
  std::string path = percent_decode(request_path);
  if (path.ends_with('/')) path.pop_back();
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  for (std::string candidate :
       {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")}) {
    if (find_exact(candidate) != nullptr) return candidate;
  }
  return std::nullopt;
}

std::expected<ServedAsset, std::string> EmbeddedAssets::serve(std::string_view request_path) const {
  auto resolved = resolve(request_path);
  if (!resolved) return std::unexpected(std::string("no embedded file for ") + std::string(request_path));
  // Not null here, since resolve returns only names that find_exact has found.
  const EmbeddedFile* file = find_exact(*resolved);
  auto body = brotli_decompress({file->brotli, file->brotli_size}, file->size);
  if (!body) return std::unexpected(*resolved + ": " + body.error());
  ServedAsset out;
  out.path = std::move(*resolved);
  out.content_type = content_type_for(out.path);
  out.body = std::move(*body);
  out.is_page = out.path.ends_with(".html");
  return out;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot before the last slash belongs to a directory, so "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string ext(path.substr(dot));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [suffix, type] : kTypes)
    if (suffix == ext) return type;
  return "application/octet-stream";
}

std::expected<Bytes, std::string> brotli_decompress(std::span<const std::uint8_t> stream, std::size_t expected_size) {
  // One spare byte, so a stream longer than recorded shows up as a size mismatch.
  Bytes out(expected_size + 1);
  // Carries the buffer's capacity in and the number of bytes written out. With 10 bytes expected
  // the buffer holds 11: a stream of 11 decodes but fails the size test, and a longer one makes
  // the decoder itself fail.
  std::size_t decoded = out.size();
  auto result = BrotliDecoderDecompress(stream.size(), stream.data(), &decoded, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != expected_size)
    return std::unexpected(std::string("damaged embedded file"));
  out.resize(expected_size);
  return out;
}

}  // namespace pylo::toolkit
