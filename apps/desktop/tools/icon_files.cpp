// Writes the five bundle icons from the default icon's drawing:
//   pylo-icons <icons folder>
// 32x32.png, 128x128.png, 128x128@2x.png (256 px), icon.icns and icon.ico (PNG payloads).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "lib/toolkit/default_icon.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
  put32(png, static_cast<std::uint32_t>(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes encode_png(const pylo::toolkit::Icon& icon) {
  Bytes raw;
  for (int y = 0; y < icon.height; ++y) {
    raw.push_back(0);  // filter: none
    auto row = icon.rgba.begin() + static_cast<std::ptrdiff_t>(y) * icon.width * 4;
    raw.insert(raw.end(), row, row + icon.width * 4);
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
  packed.resize(size);
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put32(header, static_cast<std::uint32_t>(icon.width));
  put32(header, static_cast<std::uint32_t>(icon.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  return png;
}

void write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: pylo-icons <icons folder>\n", stderr);
    return 2;
  }
  std::filesystem::path dir = argv[1];
  using pylo::toolkit::draw_default_icon;
  write(dir / "32x32.png", encode_png(draw_default_icon(32)));
  write(dir / "128x128.png", encode_png(draw_default_icon(128)));
  write(dir / "128x128@2x.png", encode_png(draw_default_icon(256)));

  // icns: PNG payloads typed by size (ic07 128, ic08 256, ic09 512, ic10 1024).
  Bytes icns{'i', 'c', 'n', 's', 0, 0, 0, 0};
  for (auto [type, size] : {std::pair{"ic07", 128}, {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}}) {
    Bytes png = encode_png(draw_default_icon(size));
    icns.insert(icns.end(), type, type + 4);
    put32(icns, static_cast<std::uint32_t>(png.size() + 8));
    icns.insert(icns.end(), png.begin(), png.end());
  }
  for (int i = 0; i < 4; ++i) icns[4 + i] = static_cast<std::uint8_t>(icns.size() >> (24 - 8 * i));
  write(dir / "icon.icns", icns);

  // ico: a directory of PNG images (16 to 256 px; 0 in the directory means 256).
  const int sizes[] = {16, 32, 48, 64, 128, 256};
  std::vector<Bytes> images;
  for (int s : sizes) images.push_back(encode_png(draw_default_icon(s)));
  Bytes ico{0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  auto le32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) ico.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  for (std::size_t i = 0; i < images.size(); ++i) {
    auto px = static_cast<std::uint8_t>(sizes[i] == 256 ? 0 : sizes[i]);
    ico.insert(ico.end(), {px, px, 0, 0, 1, 0, 32, 0});
    le32(static_cast<std::uint32_t>(images[i].size()));
    le32(offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& img : images) ico.insert(ico.end(), img.begin(), img.end());
  write(dir / "icon.ico", ico);
  return 0;
}
