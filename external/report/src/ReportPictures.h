#pragma once
// The pictures of a report: each is read whole, decoded with libpng (PngPicture.h) and placed in
// the document as raw pixels, with its transparency as a soft mask.

#include <hpdf.h>

#include <cstddef>
#include <string>
#include <vector>

#include "PdfDocument.h"

namespace krx520_report_manager {

// The largest picture file read; a larger one is refused, whatever kind of file it is.
constexpr std::size_t kLargestPictureFile = std::size_t{64} << 20;

// The picture at `path` placed in the document, or nullptr when no file is there (nothing at
// the path, a part of it that is no folder, or a path longer than the file system takes).
// Throws std::runtime_error naming the file for one that is there but can't be placed: not a
// regular file (a folder, a FIFO, a device: it is never waited on), not readable, larger than
// kLargestPictureFile, or not a PNG picture that decodePng takes.
HPDF_Image loadPicture(PdfDocument& document, const std::string& path);

// The PNG picture in `bytes`, read from `path`, placed in the document; throws as decodePng.
// The bytes are let go once decoded, before the document takes its copy of the pixels.
HPDF_Image placePicture(PdfDocument& document, const std::string& path,
                        std::vector<unsigned char> bytes);

}  // namespace krx520_report_manager
