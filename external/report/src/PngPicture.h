#pragma once
// A PNG picture decoded by libpng into the pixels a PDF image takes: 8 bits a sample, gray or
// RGB, and the transparency apart as an 8-bit mask. libharu is never given the PNG file itself:
// its own loader crashes on some valid pictures and refuses every one that libpng reads with
// only a warning.

#include <cstddef>
#include <string>
#include <vector>

namespace krx520_report_manager {

// The most pixels a picture may have: a 4096 x 4096 square; a 4000 x 3000 photo fits. Its
// decoding takes up to 5 bytes a pixel (80 MiB at the limit) besides the file's own bytes.
constexpr unsigned long long kLargestPicturePixels = 4096ULL * 4096ULL;
// Pictures wider or higher than this many pixels are refused as well.
constexpr unsigned kLargestPictureSide = 16384;

struct PngPixels {
  unsigned width = 0;
  unsigned height = 0;
  unsigned colorChannels = 0;  // 1 (gray) or 3 (RGB)
  // Row by row from the top, left to right, `colorChannels` bytes a pixel.
  std::vector<unsigned char> color;
  // One byte a pixel, 0 transparent to 255 opaque; empty for a picture with no transparency
  // (neither an alpha channel nor a valid tRNS chunk).
  std::vector<unsigned char> alpha;
};

// Throws std::runtime_error naming the picture at `path`, saying why it can't be placed.
[[noreturn]] void refusePicture(const std::string& path, const std::string& why);

// The pixels of the PNG picture in `bytes` (read from `path`, which names it in errors): a
// palette becomes its colors, 1, 2 and 4-bit gray becomes 8-bit, 16-bit samples are scaled to
// 8 bits, a tRNS chunk becomes the alpha mask, interlaced pictures are taken whole, and faults
// that libpng reads past with a warning (a damaged ancillary chunk, say) are passed over. The
// picture's size is checked from its header, before anything is decoded. Throws
// std::runtime_error naming `path` for bytes that are no PNG, a picture larger than the limits
// above, one whose image data unpacks to more than its rows take and a margin of 1 MiB (checked
// before decoding, by inflating it once), or one that libpng can't decode.
PngPixels decodePng(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace krx520_report_manager
