#include "PngPicture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace krx520_report_manager {

namespace {

// What libpng's callbacks share: the bytes being read and the text of the error that stopped
// the reading.
struct PngSource {
  const unsigned char* data;
  std::size_t size;
  std::size_t at;
  char error[160];
};

extern "C" void noteErrorAndJump(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->error, sizeof source->error, "%s", message);
  png_longjmp(png, 1);
}

// A warning leaves a picture that libpng still decodes: it is placed as libpng reads it.
extern "C" void passOverWarning(png_structp, png_const_charp) {}

extern "C" void readFromSource(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->data + source->at, length);
  source->at += length;
}

// libpng reports an error by a long jump back to where the reading was set up. The two steps
// that call into it therefore hold nothing that needs destroying; each answers false after an
// error, whose text is then in the source.

// Reads the chunks before the image data and asks for 8-bit gray or RGB, with alpha when the
// picture has any, whatever its color type, bit depth and interlacing.
bool readHeaderChunks(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_expand(png);    // palette to RGB, gray below 8 bits to 8, tRNS to alpha
  png_set_scale_16(png);  // 16-bit samples rounded to 8 bits
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

bool readRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

unsigned bigEndian32(const unsigned char* bytes) {
  return static_cast<unsigned>(bytes[0]) << 24 | static_cast<unsigned>(bytes[1]) << 16 |
         static_cast<unsigned>(bytes[2]) << 8 | bytes[3];
}

void checkSize(const std::string& path, unsigned width, unsigned height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width > kLargestPictureSide || height > kLargestPictureSide) {
    refusePicture(path, "it is " + size + ", larger than " + std::to_string(kLargestPictureSide) +
                            " pixels a side");
  }
  if (static_cast<unsigned long long>(width) * height > kLargestPicturePixels) {
    refusePicture(path, "it is " + size + ", more than the " +
                            std::to_string(kLargestPicturePixels) + " pixels a picture may have");
  }
}

// Refuses a picture whose header declares more pixels than the limits, before any decoding.
// The header chunk comes first: 8 signature bytes, its length and type ("IHDR"), then the
// width and the height. A file with no header chunk there is left to libpng to refuse.
void checkDeclaredSize(const std::string& path, const std::vector<unsigned char>& bytes) {
  constexpr std::size_t kTypeAt = 12, kWidthAt = 16, kHeightAt = 20, kHeaderEnd = 24;
  if (bytes.size() < kHeaderEnd || std::memcmp(bytes.data() + kTypeAt, "IHDR", 4) != 0) return;
  checkSize(path, bigEndian32(bytes.data() + kWidthAt), bigEndian32(bytes.data() + kHeightAt));
}

[[noreturn]] void refuseDamaged(const std::string& path, const PngSource& source) {
  refusePicture(path, std::string("the PNG picture is damaged (") + source.error + ")");
}

}  // namespace

void refusePicture(const std::string& path, const std::string& why) {
  throw std::runtime_error("Picture \"" + path + "\" can't be placed in the report: " + why);
}

PngPixels decodePng(const std::string& path, const std::vector<unsigned char>& bytes) {
  constexpr std::size_t kSignatureSize = 8;
  if (bytes.size() < kSignatureSize || png_sig_cmp(bytes.data(), 0, kSignatureSize) != 0) {
    refusePicture(path, "it is not a PNG picture");
  }
  checkDeclaredSize(path, bytes);

  PngSource source{bytes.data(), bytes.size(), 0, "no reason given"};
  PngReader reader;
  reader.png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, noteErrorAndJump, passOverWarning);
  if (reader.png == nullptr) throw std::bad_alloc();
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) throw std::bad_alloc();
  png_set_read_fn(reader.png, &source, readFromSource);
  // Faults libpng can read past (a damaged ancillary chunk, a tRNS chunk that does not fit the
  // picture, extra image data) are warnings, not errors.
  png_set_benign_errors(reader.png, 1);
  // Only the chunks that make the pixels are read (IHDR, PLTE, tRNS, IDAT, IEND); the others
  // are skipped unread, as libpng's own simplified reader does, so that text chunks, whose
  // compressed text may unpack to 8 MB each, cost neither memory nor time.
  png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  if (!readHeaderChunks(reader.png, reader.info)) refuseDamaged(path, source);

  PngPixels pixels;
  pixels.width = png_get_image_width(reader.png, reader.info);
  pixels.height = png_get_image_height(reader.png, reader.info);
  checkSize(path, pixels.width, pixels.height);  // as libpng read the header
  const unsigned channels = png_get_channels(reader.png, reader.info);
  const std::size_t rowBytes = png_get_rowbytes(reader.png, reader.info);
  if (png_get_bit_depth(reader.png, reader.info) != 8 || channels < 1 || channels > 4 ||
      rowBytes != std::size_t{pixels.width} * channels) {
    refusePicture(path, "libpng can't decode it to 8-bit pixels");
  }
  const std::size_t count = std::size_t{pixels.width} * pixels.height;
  std::vector<unsigned char> samples(count * channels);
  std::vector<png_bytep> rows(pixels.height);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = samples.data() + y * rowBytes;
  if (!readRows(reader.png, rows.data())) refuseDamaged(path, source);

  // Gray and RGB keep their place; with alpha (2 and 4 channels) the colors close up in place,
  // front to back (pixel i's colors land before its alpha byte, which is taken first), and the
  // alpha goes to a mask of its own.
  const bool hasAlpha = channels == 2 || channels == 4;
  pixels.colorChannels = hasAlpha ? channels - 1 : channels;
  if (hasAlpha) {
    pixels.alpha.resize(count);
    const unsigned colors = pixels.colorChannels;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* pixel = samples.data() + i * channels;
      pixels.alpha[i] = pixel[colors];
      for (unsigned c = 0; c < colors; ++c) samples[i * colors + c] = pixel[c];
    }
    samples.resize(count * colors);
  }
  pixels.color = std::move(samples);
  return pixels;
}

}  // namespace krx520_report_manager
