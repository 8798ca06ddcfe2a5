#pragma once
// PNG pictures for the report's tests, made apart from the report's own code: libpng's writer
// for the well-formed ones, and chunks put together here by hand (zlib's CRC and compression)
// for those that libpng reads with a warning or not at all. With each picture comes the pixels
// it must show once placed, worked out from its samples by the PNG rules, not by libpng.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace report_test {

// A picture as its samples at its own bit depth, row by row, left to right; palette pictures
// hold indexes. Samples of one row alone stand for every row: a picture of any size then takes
// the memory of one row. `transparent` is a tRNS chunk: the alpha of the first palette entries, or
// for gray and RGB pictures the one color (a sample each channel) that is transparent.
struct PngLayout {
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  bool interlaced = false;
  unsigned width = 0, height = 0;
  std::vector<std::uint16_t> samples;
  std::vector<png_color> palette;
  std::vector<std::uint16_t> transparent;
  // How libpng's writer compresses the rows: zlib's level (0 stores them), and whether it
  // flushes the stream (Z_SYNC_FLUSH) after every row.
  int compressionLevel = Z_DEFAULT_COMPRESSION;
  bool flushEveryRow = false;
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
  png_set_compression_level(png, layout.compressionLevel);
  if (layout.flushEveryRow) png_set_flush(png, 1);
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
  const bool oneRow = layout.samples.size() == perRow;
  std::vector<png_byte> pixels(std::size_t{perRow} * sampleBytes * (oneRow ? 1 : layout.height));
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
    rows[y] = &pixels[oneRow ? 0 : std::size_t{y} * perRow * sampleBytes];
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

inline std::string bigEndian32(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Appends one chunk to `out`: length, type, the `size` bytes of data at `data` and the CRC of
// type and data (spoilt when `goodCrc` is false).
inline void appendChunk(std::string& out, const std::string& type, const char* data,
                        std::size_t size, bool goodCrc = true) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
  if (!goodCrc) crc ^= 1;
  out += bigEndian32(static_cast<std::uint32_t>(size));
  out += type;
  out.append(data, size);
  out += bigEndian32(static_cast<std::uint32_t>(crc));
}

inline std::string chunk(const std::string& type, const std::string& data, bool goodCrc = true) {
  std::string out;
  appendChunk(out, type, data.data(), data.size(), goodCrc);
  return out;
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

// A header chunk: `width` x `height` of `colorType` at `bitDepth`, interlaced (Adam7) or not.
inline std::string headerChunk(std::uint32_t width, std::uint32_t height, int colorType,
                               int bitDepth = 8, bool interlaced = false) {
  return chunk("IHDR", bigEndian32(width) + bigEndian32(height) + static_cast<char>(bitDepth) +
                           static_cast<char>(colorType) + std::string(2, '\0') +
                           static_cast<char>(interlaced ? 1 : 0));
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

// A non-interlaced 8-bit RGB picture of one color whose zlib stream goes on after its rows with
// `tailRuns` (2 or more) runs of 16 MiB of zeros, each flushed with Z_SYNC_FLUSH, and then ends
// properly, its check value (Adler-32) counting the runs; the stream is carried by image data
// chunks of `chunkSize` bytes, each followed by an empty one when `emptyChunkAfterEach`. Only two
// runs are compressed: the second one, which follows 16 MiB of zeros, refers to nothing but zeros
// (a deflate distance reaches 32 KiB back at most), so its bytes, repeated, stand for the other
// runs.
inline std::string longTailPng(std::uint32_t width, std::uint32_t height, unsigned tailRuns,
                               std::size_t chunkSize = std::size_t{1} << 20,
                               bool emptyChunkAfterEach = false) {
  constexpr std::size_t kRun = std::size_t{16} << 20, kPiece = std::size_t{1} << 20;
  if (tailRuns < 2) throw std::logic_error("a long tail has two runs at least");
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  std::string stream;
  auto deflateMore = [&z, &stream](const std::string& bytes, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    unsigned char out[1 << 16];
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      deflate(&z, flush);
      stream.append(reinterpret_cast<char*>(out), sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  };
  std::string row(1, '\0');  // filter type 0 (none)
  for (std::uint32_t x = 0; x < width; ++x) row += "\x80\x40\x20";
  uLong check = adler32(0, nullptr, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    deflateMore(row, Z_NO_FLUSH);
    check =
        adler32(check, reinterpret_cast<const Bytef*>(row.data()), static_cast<uInt>(row.size()));
  }
  const std::string zeros(kPiece, '\0');
  uLong zerosCheck = adler32(0, nullptr, 0);
  for (std::size_t at = 0; at < kRun; at += kPiece) {
    zerosCheck = adler32(zerosCheck, reinterpret_cast<const Bytef*>(zeros.data()),
                         static_cast<uInt>(kPiece));
  }
  std::string secondRun;
  for (int run = 0; run < 2; ++run) {
    const std::size_t start = stream.size();
    for (std::size_t at = 0; at < kRun; at += kPiece) deflateMore(zeros, Z_NO_FLUSH);
    deflateMore("", Z_SYNC_FLUSH);
    if (run == 1) secondRun = stream.substr(start);
  }
  stream.reserve(stream.size() + (tailRuns - 2) * secondRun.size() + 16);
  for (unsigned run = 2; run < tailRuns; ++run) stream += secondRun;
  for (unsigned run = 0; run < tailRuns; ++run) check = adler32_combine(check, zerosCheck, kRun);
  deflateMore("", Z_FINISH);  // the last block, then the check value, which is replaced
  deflateEnd(&z);
  stream.replace(stream.size() - 4, 4, bigEndian32(static_cast<std::uint32_t>(check)));

  std::string png = kPngSignature + headerChunk(width, height, PNG_COLOR_TYPE_RGB);
  png.reserve(png.size() + stream.size() + (stream.size() / chunkSize + 2) * 24);
  for (std::size_t at = 0; at < stream.size(); at += chunkSize) {
    appendChunk(png, "IDAT", stream.data() + at, std::min(chunkSize, stream.size() - at));
    if (emptyChunkAfterEach) appendChunk(png, "IDAT", "", 0);
  }
  png += chunk("IEND", "");
  return png;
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
    const std::uint16_t* s = &layout.samples[i * channels % layout.samples.size()];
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
