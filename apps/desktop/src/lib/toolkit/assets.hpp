#pragma once
// The embedded web client: files compiled into the program as Brotli streams, keyed by absolute
// path ("/index.html", "/assets/..."), with the SHA-256 hashes of its scripts computed at build
// time. Files are decompressed on each request; nothing is kept decompressed.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ipc.hpp"

namespace pylo::toolkit {

struct EmbeddedFile {
  std::string_view path;                 // absolute, e.g. "/assets/index-AbC_12-x.js"
  const std::uint8_t* brotli = nullptr;  // one Brotli stream
  std::size_t brotli_size = 0;
  std::size_t size = 0;  // decompressed
};

// What the build generator emits: files sorted by path, and one "'sha256-…'" per script file.
struct AssetTable {
  std::span<const EmbeddedFile> files;
  std::span<const std::string_view> script_hashes;
};

struct ServedAsset {
  std::string path;  // the file that answered, e.g. "/index.html" for a router path
  std::string content_type;
  Bytes body;
  bool is_page = false;  // served with the page policy
};

class EmbeddedAssets {
 public:
  explicit EmbeddedAssets(const AssetTable& table) : table_(table) {}

  const EmbeddedFile* find_exact(std::string_view absolute_path) const;
  // The look-up of a request path: percent-decode, drop one trailing "/", then the file itself,
  // path + ".html", path + "/index.html" and finally the page "/index.html".
  std::optional<std::string> resolve(std::string_view request_path) const;
  // Resolves and decompresses; an error only when the stored stream is damaged or nothing matches.
  std::expected<ServedAsset, std::string> serve(std::string_view request_path) const;

  std::span<const EmbeddedFile> files() const { return table_.files; }
  std::span<const std::string_view> script_hashes() const { return table_.script_hashes; }

 private:
  AssetTable table_;
};

std::string_view content_type_for(std::string_view path);
std::expected<Bytes, std::string> brotli_decompress(std::span<const std::uint8_t> stream, std::size_t expected_size);

}  // namespace pylo::toolkit
