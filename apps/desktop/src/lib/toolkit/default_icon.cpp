/*
 * Draws the icon by testing sample points against shapes defined in a unit square, so one set of
 * proportions serves every size. Each pixel averages the colours of a grid of samples, which are
 * classed as glyph, outline or background.
 */
#include "default_icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace pylo::toolkit {
namespace {

constexpr std::array<double, 3> kBackground{24, 26, 32};
constexpr std::array<double, 3> kGlyph{245, 248, 254};
constexpr std::array<double, 3> kOutline{9, 11, 17};

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// The letter in the unit square: a stem and a bowl with a counter.
bool in_glyph(double x, double y) {
  bool stem = x >= 0.30 && x <= 0.45 && y >= 0.20 && y <= 0.80;
  // The rectangle and the half ellipse meet at x = 0.54 with equal height: 0.39 plus or minus 0.19
  // gives 0.20 to 0.58.
  bool bowl_outer =
      (x >= 0.30 && x <= 0.54 && y >= 0.20 && y <= 0.58) || (x > 0.54 && in_ellipse(x, y, 0.54, 0.39, 0.18, 0.19));
  bool bowl_inner =
      (x > 0.45 && x <= 0.54 && y > 0.33 && y < 0.45) || (x > 0.54 && in_ellipse(x, y, 0.54, 0.39, 0.07, 0.06));
  return stem || (bowl_outer && !bowl_inner);
}

bool near_glyph(double x, double y, double r) {
  // Tests twelve points on a circle of radius r, which approximates the distance to the glyph
  // cheaply.
  for (int k = 0; k < 12; ++k) {
    double a = k * (2 * M_PI / 12);
    if (in_glyph(x + r * std::cos(a), y + r * std::sin(a))) return true;
  }
  return false;
}

}  // namespace

Icon draw_default_icon(int size) {
  constexpr int kSamples = 4;
  // Keeps the outline at least 1.2 pixels wide: size 32 gives 0.0375, while size 256 falls back to
  // 0.035.
  const double outline = std::max(0.035, 1.2 / size);
  Icon icon{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      std::array<double, 3> sum{};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          double x = (px + (sx + 0.5) / kSamples) / size;
          double y = (py + (sy + 0.5) / kSamples) / size;
          const auto& c = in_glyph(x, y) ? kGlyph : near_glyph(x, y, outline) ? kOutline : kBackground;
          for (int i = 0; i < 3; ++i) sum[i] += c[i];
        }
      }
      auto* p = &icon.rgba[(static_cast<std::size_t>(py) * size + px) * 4];
      for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(std::lround(sum[i] / (kSamples * kSamples)));
      p[3] = 255;
    }
  }
  return icon;
}

}  // namespace pylo::toolkit
