#include "ReportPictures.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/ReadingFile.h"

namespace krx520_report_manager {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw std::runtime_error("Picture \"" + path + "\" can't be placed in the report: " + why);
}

bool exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

constexpr long long kLargestPictureFile = 64LL << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::vector<unsigned char> readPicture(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(krx_platform::openForReading(path.c_str(), "rb"));
  if (!file) refuse(path, "it can't be opened (a folder, or no permission)");
  struct stat info {};
  if (fstat(fileno(file.get()), &info) == 0 && info.st_size > kLargestPictureFile) {
    refuse(path, "it is larger than " + std::to_string(kLargestPictureFile >> 20) + " MB");
  }
  std::vector<unsigned char> bytes;
  unsigned char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  if (std::ferror(file.get())) refuse(path, "it can't be read");
  return bytes;
}

struct ImageFreer {
  void operator()(png_image* image) const { png_image_free(image); }
};

// Decodes the whole picture with libpng, so that any damage shows here and not inside libharu.
void checkPng(const std::string& path, const std::vector<unsigned char>& bytes) {
  constexpr std::size_t kSignatureSize = 8;
  // The header chunk comes first: 8 signature bytes, its length and type, then width, height,
  // bit depth, color type, compression, filter and, at byte 28, the interlace method.
  constexpr std::size_t kInterlaceAt = 28;
  if (bytes.size() < kSignatureSize || png_sig_cmp(bytes.data(), 0, kSignatureSize) != 0) {
    refuse(path, "it is not a PNG picture");
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::unique_ptr<png_image, ImageFreer> freer(&image);
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    refuse(path, std::string("the PNG picture is damaged (") + image.message + ")");
  }
  if (bytes.size() <= kInterlaceAt || bytes[kInterlaceAt] != 0) {
    refuse(path, "interlaced PNG pictures are not supported");
  }
  if (image.width > kLargestPictureSide || image.height > kLargestPictureSide) {
    refuse(path, "it is larger than " + std::to_string(kLargestPictureSide) + " pixels a side");
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    refuse(path, std::string("the PNG picture is damaged (") + image.message + ")");
  }
}

}  // namespace

HPDF_Image loadPicture(PdfDocument& document, const std::string& path) {
  if (!exists(path)) return nullptr;
  const std::vector<unsigned char> bytes = readPicture(path);
  checkPng(path, bytes);
  HPDF_Image image =
      HPDF_LoadPngImageFromMem(document.get(), bytes.data(), static_cast<HPDF_UINT>(bytes.size()));
  document.check("placing picture \"" + path + "\"");
  if (image == nullptr) refuse(path, "the PDF library can't place it");
  return image;
}

}  // namespace krx520_report_manager
