#include "PngPicture.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iterator>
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

// The picture's layout as its header declares it, before any transformation.
struct PngHeader {
  png_uint_32 width, height;
  int bitDepth, colorType, interlaceType;
  unsigned channels;  // samples a pixel: 1 for a palette index
};

// Reads the chunks before the image data, notes the header in `header`, and asks for 8-bit
// gray or RGB, with alpha when the picture has any, whatever its color type, bit depth and
// interlacing.
bool readHeaderChunks(png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colorType,
               &header->interlaceType, nullptr, nullptr);
  header->channels = png_get_channels(png, info);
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

// The bytes of the picture's image data once inflated: each row is a filter type byte and the
// row's samples, packed to whole bytes. An interlaced picture comes as its seven Adam7 passes,
// each a smaller picture of the pixels on its grid, and a pass with no pixels has no rows
// (ISO/IEC 15948, 8.2 and 9.1).
unsigned long long filteredSize(const PngHeader& header) {
  struct Pass {
    unsigned firstColumn, columnStep, firstRow, rowStep;
  };
  constexpr Pass kWhole[] = {{0, 1, 0, 1}};
  constexpr Pass kAdam7[] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                             {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
  auto onGrid = [](unsigned long long count, unsigned first, unsigned step) {
    return count > first ? (count - first + step - 1) / step : 0;
  };
  const unsigned long long bitsPerPixel =
      static_cast<unsigned long long>(header.channels) * header.bitDepth;
  const bool interlaced = header.interlaceType == PNG_INTERLACE_ADAM7;
  const Pass* const first = interlaced ? std::begin(kAdam7) : std::begin(kWhole);
  const Pass* const last = interlaced ? std::end(kAdam7) : std::end(kWhole);
  unsigned long long size = 0;
  for (const Pass* pass = first; pass != last; ++pass) {
    const unsigned long long columns = onGrid(header.width, pass->firstColumn, pass->columnStep);
    const unsigned long long rows = onGrid(header.height, pass->firstRow, pass->rowStep);
    if (columns == 0) continue;
    size += rows * (1 + (columns * bitsPerPixel + 7) / 8);
  }
  return size;
}

// How far past its rows a picture's image data may unpack: libpng reads past data beyond the
// picture's rows with a warning, and a few stray rows more leave the picture placed; the margin
// costs a millisecond or two of inflating.
constexpr unsigned long long kImageDataMargin = 1ULL << 20;

// Refuses a picture whose image data unpacks to more than its rows take (filteredSize) and
// kImageDataMargin, before libpng decodes it: libpng inflates all the data that follows the last
// row, to its end, so a small file could otherwise keep the report busy for minutes. The data is
// the zlib stream carried by the run of image data chunks that libpng reads, from the first one
// on; it is inflated once into a small buffer that is thrown away, and the inflating stops as
// soon as the bound is passed. A stream that ends early, a damaged one, and chunks that are cut
// or declare impossible lengths are left to libpng, which refuses or reads past them as it does
// any other picture; so are checksums (a chunk's CRC, the stream's Adler-32), which do not
// change how much is inflated.
void checkImageDataSize(const std::string& path, const std::vector<unsigned char>& bytes,
                        const PngHeader& header) {
  const unsigned long long rowBytes = filteredSize(header);
  const unsigned long long largest = rowBytes + kImageDataMargin;
  constexpr std::size_t kChunkHeader = 8, kChunkCrc = 4;
  constexpr std::size_t kLongestChunk = 0x7FFFFFFF;  // a chunk length takes 31 bits
  // The chunk at `at` (after the signature, chunk by chunk): its type and its data, cut where
  // the file ends; false where no whole chunk header is left or its length is impossible.
  struct Chunk {
    const unsigned char* type;
    const unsigned char* data;
    std::size_t declared, present;
  };
  auto chunkAt = [&bytes](std::size_t at, Chunk* chunk) {
    if (at > bytes.size() || bytes.size() - at < kChunkHeader) return false;
    chunk->declared = bigEndian32(bytes.data() + at);
    if (chunk->declared > kLongestChunk) return false;
    chunk->type = bytes.data() + at + 4;
    chunk->data = bytes.data() + at + kChunkHeader;
    chunk->present = std::min(chunk->declared, bytes.size() - at - kChunkHeader);
    return true;
  };
  auto isImageData = [](const Chunk& chunk) { return std::memcmp(chunk.type, "IDAT", 4) == 0; };

  std::size_t at = 8;  // after the signature
  Chunk chunk{};
  for (;;) {
    if (!chunkAt(at, &chunk)) return;
    if (isImageData(chunk)) break;
    if (chunk.present < chunk.declared) return;
    at += kChunkHeader + chunk.declared + kChunkCrc;
  }

  z_stream stream{};
  // The window size is the stream's own, as libpng takes it.
  if (inflateInit2(&stream, 0) != Z_OK) throw std::bad_alloc();
  struct StreamEnd {
    z_stream& stream;
    ~StreamEnd() { inflateEnd(&stream); }
  } end{stream};
  unsigned char sink[1 << 15];
  unsigned long long inflated = 0;
  for (;;) {
    stream.next_in = const_cast<unsigned char*>(chunk.data);
    stream.avail_in = static_cast<uInt>(chunk.present);
    for (;;) {
      stream.next_out = sink;
      stream.avail_out = sizeof sink;
      const int status = inflate(&stream, Z_NO_FLUSH);
      inflated += sizeof sink - stream.avail_out;
      if (inflated > largest) {
        refusePicture(path, "its image data unpacks to more than the " + std::to_string(rowBytes) +
                                " bytes its rows take");
      }
      if (status == Z_MEM_ERROR) throw std::bad_alloc();
      if (status == Z_STREAM_END) return;
      if (status == Z_BUF_ERROR) break;  // it needs the next chunk's data
      if (status != Z_OK) return;        // damaged: libpng's to refuse
      if (stream.avail_in == 0 && stream.avail_out != 0) break;
    }
    if (chunk.present < chunk.declared) return;  // the file ends early
    at += kChunkHeader + chunk.declared + kChunkCrc;
    if (!chunkAt(at, &chunk) || !isImageData(chunk)) return;  // the data ends early
  }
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
  PngHeader header{};
  if (!readHeaderChunks(reader.png, reader.info, &header)) refuseDamaged(path, source);

  PngPixels pixels;
  pixels.width = png_get_image_width(reader.png, reader.info);
  pixels.height = png_get_image_height(reader.png, reader.info);
  checkSize(path, pixels.width, pixels.height);  // as libpng read the header
  checkImageDataSize(path, bytes, header);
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
