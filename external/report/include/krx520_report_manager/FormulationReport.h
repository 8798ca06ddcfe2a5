#pragma once
// Writes the one-page A4 PDF report of one formula of a formulated color: header logo, the
// database and color names, the L*a*b* value with a swatch, the product picture, the
// ingredients with their amounts and color swatches, the quantity and the footer logo. Rows
// shrink with many ingredients, their text down to 6 points: a formula of more than 37
// ingredients shows its first 36 and a line that counts the others.

#include <string>
#include <vector>

#include "blendstore/ColorFormula.h"
#include "huemetry/ColorLab.h"
#include "huemetry/ColorRGB.h"
#include "krx520_report_manager/KRX520ReportExport.h"

namespace krx520_report_manager {

class KRX520REPORT_EXPORT FormulationReport {
 public:
  FormulationReport();
  ~FormulationReport();

  // Picture paths may come in the Windows form of the formulation tool: a path that begins
  // with "C:\Users\Public\Documents\Zelquor\KRX52x Software Suite\ini\formulation\" stands for
  // the report library's own images folder (<prefix>/share/KRX520Report/formulation/ once
  // installed), the backslashes after that prefix separating folders; any other path is taken
  // as it is. A product picture that would lead outside the images folder is refused. A
  // picture file that does not exist, or whose path is longer than the file system can hold
  // (a very long product name), is drawn as an empty frame with its file name.
  //
  // Pictures are PNG files of any color type and bit depth, interlaced or not, decoded with
  // libpng and placed with their transparency (an alpha channel or a tRNS chunk); faults that
  // libpng reads past with a warning, such as a damaged ancillary chunk, leave the picture
  // placed as libpng reads it. A picture file that exists is refused with a std::exception
  // naming it, without waiting on it, when it is not a regular file (a folder, a FIFO, a
  // device), is larger than 64 MiB, declares more than 16,777,216 pixels (4096 x 4096; a
  // 4000 x 3000 photo fits) or more than 16,384 pixels a side (both checked from its header,
  // before decoding), has image data that unpacks to more than its rows take and 1 MiB (checked
  // before decoding, the inflating stopped there), or can't be decoded by libpng. A picture at
  // the pixel limit whose pixels compress worst (noise) takes about 3 s of one core and at most
  // 175 MB of memory to place and write; a report with three of them, about 9 s and 510 MB,
  // and it makes a 150 MB PDF.
  //
  // `imagesFolder` is accepted for the tool's sake and not needed. `ingredientColors` holds
  // one sRGB color per ingredient, in order; `logoPaths` the header logo, then the footer logo.
  //
  // Every failure is a std::exception; the report is written to a temporary file beside
  // `pdfPath` and renamed into place, so a failure leaves no PDF behind and any previous file
  // at that path as it was; the one failure that comes after the move, a failed flush of the
  // folder (an I/O error), is reported with the new PDF in place.
  void saveToFile(const std::string& pdfPath, const std::string& databaseName,
                  const std::string& colorName, const huemetry::ColorLab& lab,
                  const blendstore::ColorFormula& formula, const std::string& productImagePath,
                  const std::vector<huemetry::ColorRGB>& ingredientColors,
                  const std::vector<std::string>& logoPaths, const std::string& imagesFolder);
};

}  // namespace krx520_report_manager
