#include "ReportPictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "PngPicture.h"

namespace krx520_report_manager {

namespace {

struct DescriptorCloser {
  int fd;
  ~DescriptorCloser() { ::close(fd); }
};

// The bytes of the picture file at `path`, or nothing when no file is there.
std::optional<std::vector<unsigned char>> readPicture(const std::string& path) {
  // Opened without waiting, so that a FIFO or a device at the path is refused at once below
  // instead of holding the report up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return std::nullopt;
    refusePicture(path, std::string("it can't be opened (") + std::strerror(errno) + ")");
  }
  const DescriptorCloser closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    refusePicture(path, std::string("it can't be read (") + std::strerror(errno) + ")");
  }
  if (S_ISDIR(info.st_mode)) refusePicture(path, "it is a folder, not a file");
  if (!S_ISREG(info.st_mode)) refusePicture(path, "it is not a regular file");

  // A file that says it is larger is refused unread; the limit holds on what is read as well,
  // for a file that grows meanwhile.
  const std::string tooLarge =
      "it is larger than " + std::to_string(kLargestPictureFile >> 20) + " MiB";
  if (info.st_size > static_cast<off_t>(kLargestPictureFile)) refusePicture(path, tooLarge);
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  unsigned char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      refusePicture(path, std::string("it can't be read (") + std::strerror(errno) + ")");
    }
    if (bytes.size() + static_cast<std::size_t>(got) > kLargestPictureFile) {
      refusePicture(path, tooLarge);
    }
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

}  // namespace

HPDF_Image placePicture(PdfDocument& document, const std::string& path,
                        std::vector<unsigned char> bytes) {
  PngPixels pixels = decodePng(path, bytes);
  // From here on only the pixels are needed, and then only until the document has its copy.
  std::vector<unsigned char>().swap(bytes);
  const std::string doing = "placing picture \"" + path + "\"";
  HPDF_Image image = HPDF_LoadRawImageFromMem(
      document.get(), pixels.color.data(), pixels.width, pixels.height,
      pixels.colorChannels == 1 ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
  document.check(doing);
  if (image == nullptr) refusePicture(path, "the PDF library can't place it");
  std::vector<unsigned char>().swap(pixels.color);  // the document has its own copy
  if (!pixels.alpha.empty()) {
    HPDF_Image mask = HPDF_LoadRawImageFromMem(document.get(), pixels.alpha.data(), pixels.width,
                                               pixels.height, HPDF_CS_DEVICE_GRAY, 8);
    document.check(doing);
    if (mask == nullptr) refusePicture(path, "the PDF library can't place its transparency");
    HPDF_Image_AddSMask(image, mask);
    document.check(doing);
  }
  return image;
}

HPDF_Image loadPicture(PdfDocument& document, const std::string& path) {
  std::optional<std::vector<unsigned char>> bytes = readPicture(path);
  if (!bytes) return nullptr;
  return placePicture(document, path, std::move(*bytes));
}

}  // namespace krx520_report_manager
