#pragma once
// The pictures of a report: each is checked with libpng before libharu reads it, because
// libharu ends the whole process on a damaged PNG instead of reporting it.

#include <hpdf.h>

#include <string>

#include "PdfDocument.h"

namespace krx520_report_manager {

// Pictures wider or higher than this many pixels are refused rather than decoded.
constexpr unsigned kLargestPictureSide = 16384;

// The picture at `path` placed in the document, or nullptr when no file is there. Throws
// std::runtime_error naming the file for one that exists but is no PNG that can be placed: not
// readable, not a PNG, damaged, interlaced, or too large.
HPDF_Image loadPicture(PdfDocument& document, const std::string& path);

}  // namespace krx520_report_manager
