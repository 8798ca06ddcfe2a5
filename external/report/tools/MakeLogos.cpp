// Draws the report's two logos at build time: the header logo, a row of color tiles around
// the hue circle above a gray rule, and the footer logo, a gray rule that fades at both ends.
// Usage: MakeLogos <header.png> <footer.png>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Rgb {
  unsigned char r, g, b;
};

// HSV to RGB with full saturation and value (the standard hexcone model).
Rgb hue(double degrees) {
  const double h = std::fmod(degrees, 360.0) / 60.0;
  const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = 1, g = x;
      break;
    case 1:
      r = x, g = 1;
      break;
    case 2:
      g = 1, b = x;
      break;
    case 3:
      g = x, b = 1;
      break;
    case 4:
      r = x, b = 1;
      break;
    default:
      r = 1, b = x;
      break;
  }
  auto byte = [](double v) { return static_cast<unsigned char>(std::lround(v * 255.0)); };
  return {byte(r), byte(g), byte(b)};
}

bool write(const char* path, int width, int height, const std::vector<Rgb>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&image, path, 0, pixels.data(), 0, nullptr);
  if (!ok) std::fprintf(stderr, "MakeLogos: %s: %s\n", path, image.message);
  return ok != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: MakeLogos <header.png> <footer.png>\n");
    return 2;
  }
  const Rgb white{255, 255, 255};
  const Rgb gray{110, 110, 110};

  const int headerWidth = 480, headerHeight = 96, tiles = 12;
  std::vector<Rgb> header(headerWidth * headerHeight, white);
  for (int y = 8; y < 72; ++y) {
    for (int x = 0; x < headerWidth; ++x) {
      const int tile = x * tiles / headerWidth;
      const int inTile = x - tile * headerWidth / tiles;
      if (inTile >= 4) header[y * headerWidth + x] = hue(tile * 360.0 / tiles);
    }
  }
  for (int y = 84; y < 88; ++y) {
    for (int x = 0; x < headerWidth; ++x) header[y * headerWidth + x] = gray;
  }

  const int footerWidth = 480, footerHeight = 24;
  std::vector<Rgb> footer(footerWidth * footerHeight, white);
  for (int y = 10; y < 14; ++y) {
    for (int x = 0; x < footerWidth; ++x) {
      const double fade = std::min(1.0, std::min(x, footerWidth - 1 - x) / 60.0);
      const auto v = static_cast<unsigned char>(std::lround(255 - fade * (255 - 110)));
      footer[y * footerWidth + x] = {v, v, v};
    }
  }
  return write(argv[1], headerWidth, headerHeight, header) &&
                 write(argv[2], footerWidth, footerHeight, footer)
             ? 0
             : 1;
}
