#pragma once
// The application's default window icon: the product's initial, a bold near-white capital "P"
// with a thin dark outline, centred on a dark square; 8-bit RGBA rows from the top, opaque.
#include <cstdint>
#include <vector>

namespace pylo::toolkit {

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// Drawn at any size (the bundle icons use the same drawing); anti-aliased by supersampling.
Icon draw_default_icon(int size = 32);

}  // namespace pylo::toolkit
