#pragma once
// PNG pictures for the report's tests, made apart from the report's own code: libpng's writer
// for the well-formed ones, and chunks put together here by hand (zlib's CRC and compression)
// for those that libpng reads with a warning or not at all. With each picture comes the pixels
// it must show once placed, worked out from its samples by the PNG rules, not by libpng.

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace report_test {

// A picture as its samples at its own bit depth, row by row, left to right; palette pictures
// hold indexes. `transparent` is a tRNS chunk: the alpha of the first palette entries, or for
// gray and RGB pictures the one color (a sample each channel) that is transparent.
struct PngLayout {
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  unsigned width = 0, height = 0;
  std::vector<std::uint16_t> samples;
  std::vector<png_color> palette;
  std::vector<std::uint16_t> transparent;
};

inline unsigned channelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;  // gray, palette
  }
}

// The PNG file of `layout`, written by libpng.
inline std::string pngBytes(const PngLayout& layout) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!layout.palette.empty()) {
    png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  }
  std::vector<png_byte> paletteAlpha;
  png_color_16 key{};
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE && !layout.transparent.empty()) {
    for (std::uint16_t alpha : layout.transparent)
      paletteAlpha.push_back(static_cast<png_byte>(alpha));
    png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
  } else if (!layout.transparent.empty()) {
    key.gray = layout.transparent[0];
    if (layout.transparent.size() == 3) {
      key.red = layout.transparent[0], key.green = layout.transparent[1],
      key.blue = layout.transparent[2];
    }
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  // Below 8 bits, one sample a byte that libpng packs; 16-bit samples high byte first.
  if (layout.bitDepth < 8) png_set_packing(png);
  const unsigned perRow = layout.width * channelsOf(layout.colorType);
  const unsigned sampleBytes = layout.bitDepth == 16 ? 2 : 1;
  std::vector<png_byte> pixels(std::size_t{perRow} * sampleBytes * layout.height);
  for (std::size_t i = 0; i < layout.samples.size(); ++i) {
    if (sampleBytes == 2) {
      pixels[2 * i] = static_cast<png_byte>(layout.samples[i] >> 8);
      pixels[2 * i + 1] = static_cast<png_byte>(layout.samples[i] & 0xFF);
    } else {
      pixels[i] = static_cast<png_byte>(layout.samples[i]);
    }
  }
  std::vector<png_bytep> rows(layout.height);
  for (unsigned y = 0; y < layout.height; ++y)
    rows[y] = &pixels[std::size_t{y} * perRow * sampleBytes];
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

inline std::string bigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// One chunk: length, type, data and the CRC of type and data (spoilt when `goodCrc` is false).
inline std::string chunk(const std::string& type, const std::string& data, bool goodCrc = true) {
  const std::string typeAndData = type + data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typeAndData.data()),
                    static_cast<uInt>(typeAndData.size()));
  if (!goodCrc) crc ^= 1;
  return bigEndian32(static_cast<std::uint32_t>(data.size())) + typeAndData +
         bigEndian32(static_cast<std::uint32_t>(crc));
}

// `png` with `chunks` put in just before its first image data chunk.
inline std::string withChunksBeforeImageData(const std::string& png, const std::string& chunks) {
  std::size_t at = 8;  // after the signature
  while (at + 8 <= png.size() && png.compare(at + 4, 4, "IDAT") != 0) {
    const auto length = static_cast<std::size_t>(
        static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
        static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
    at += 12 + length;
  }
  if (at + 8 > png.size()) throw std::logic_error("no image data chunk");
  return png.substr(0, at) + chunks + png.substr(at);
}

inline const std::string kPngSignature("\x89PNG\r\n\x1A\n", 8);

// A header chunk: `width` x `height` of `colorType` at `bitDepth`, not interlaced.
inline std::string headerChunk(std::uint32_t width, std::uint32_t height, int colorType,
                               int bitDepth = 8) {
  return chunk("IHDR", bigEndian32(width) + bigEndian32(height) + static_cast<char>(bitDepth) +
                           static_cast<char>(colorType) + std::string(3, '\0'));
}

// A non-interlaced 8-bit picture of `colorType` put together by hand: its rows are `rowBytes`
// each with filter type 0 (none) before them, compressed by zlib as one image data chunk. The
// caller may give more (or fewer) rows than the height declares.
inline std::string handMadePng(std::uint32_t width, std::uint32_t height, int colorType,
                               const std::vector<std::string>& rowBytes) {
  std::string raw;
  for (const std::string& row : rowBytes) raw += '\0' + row;
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string compressed(size, '\0');
  compress(reinterpret_cast<Bytef*>(compressed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  compressed.resize(size);
  return kPngSignature + headerChunk(width, height, colorType) + chunk("IDAT", compressed) +
         chunk("IEND", "");
}

// ---- What a placed picture must show: 8-bit RGB (gray repeated) and 8-bit alpha ----

struct Shown {
  std::vector<std::uint8_t> rgb;    // 3 bytes a pixel
  std::vector<std::uint8_t> alpha;  // 1 byte a pixel; empty when the picture is opaque
};

// A sample of `bitDepth` bits as 8 bits. ISO/IEC 15948 (PNG), 13.12: a sample is scaled by
// (2^8 - 1) / (2^depth - 1), rounded to nearest. (Below 8 bits this multiplication is exact.)
inline std::uint8_t eightBit(std::uint16_t sample, int bitDepth) {
  const unsigned largest = (1u << bitDepth) - 1;
  return static_cast<std::uint8_t>((sample * 255u + largest / 2) / largest);
}

inline Shown shownBy(const PngLayout& layout) {
  Shown shown;
  const unsigned channels = channelsOf(layout.colorType);
  const std::size_t count = std::size_t{layout.width} * layout.height;
  const bool alphaChannel =
      layout.colorType == PNG_COLOR_TYPE_GRAY_ALPHA || layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
  const bool anyAlpha = alphaChannel || !layout.transparent.empty();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t* s = &layout.samples[i * channels];
    std::uint8_t r, g, b, a = 255;
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
      const png_color& entry = layout.palette.at(s[0]);
      r = entry.red, g = entry.green, b = entry.blue;
      if (s[0] < layout.transparent.size()) a = static_cast<std::uint8_t>(layout.transparent[s[0]]);
    } else {
      const bool color = channels >= 3;
      r = eightBit(s[0], layout.bitDepth);
      g = color ? eightBit(s[1], layout.bitDepth) : r;
      b = color ? eightBit(s[2], layout.bitDepth) : r;
      if (alphaChannel) a = eightBit(s[channels - 1], layout.bitDepth);
      // The transparent color is matched on the samples as stored, at full depth.
      bool key = !layout.transparent.empty();
      for (unsigned c = 0; key && c < layout.transparent.size(); ++c)
        key = s[c] == layout.transparent[c];
      if (key) a = 0;
    }
    shown.rgb.insert(shown.rgb.end(), {r, g, b});
    if (anyAlpha) shown.alpha.push_back(a);
  }
  return shown;
}

}  // namespace report_test
