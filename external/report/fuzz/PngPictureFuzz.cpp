// Any bytes as a report's picture: decoded and placed on a page of a document. A picture that
// can't be placed must be refused with std::runtime_error; nothing else may leave, crash or
// leak. Small pictures' documents are also written, which compresses their pixels; larger ones
// are only placed, so that a run stays short.

#include <hpdf.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "PdfDocument.h"
#include "ReportPictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace krx520_report_manager;
  constexpr unsigned kWrittenPixels = 1 << 16;
  try {
    PdfDocument document;
    const HPDF_Page page = HPDF_AddPage(document.get());
    document.check("adding the page");
    const HPDF_Image image =
        placePicture(document, "input.png", std::vector<unsigned char>(data, data + size));
    const HPDF_UINT width = HPDF_Image_GetWidth(image), height = HPDF_Image_GetHeight(image);
    HPDF_Page_DrawImage(page, image, 0, 0, 100, 100);
    document.check("drawing the picture");
    if (width * height <= kWrittenPixels) document.bytes();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
