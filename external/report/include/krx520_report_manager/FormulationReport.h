#pragma once
// Writes the one-page A4 PDF report of one formula of a formulated color: header logo, the
// database and color names, the L*a*b* value with a swatch, the product picture, the
// ingredients with their amounts and color swatches, the quantity and the footer logo.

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
  // picture file that does not exist is drawn as an empty frame with its file name; one that
  // exists but is no PNG that can be placed (an interlaced PNG, say) throws. `imagesFolder` is
  // accepted for the tool's sake and not needed. `ingredientColors` holds one sRGB color per
  // ingredient, in order; `logoPaths` the header logo, then the footer logo.
  //
  // Every failure is a std::exception; the report is written to a temporary file beside
  // `pdfPath` and renamed into place, so a failure leaves no PDF behind and any previous file
  // at that path as it was.
  void saveToFile(const std::string& pdfPath, const std::string& databaseName,
                  const std::string& colorName, const huemetry::ColorLab& lab,
                  const blendstore::ColorFormula& formula, const std::string& productImagePath,
                  const std::vector<huemetry::ColorRGB>& ingredientColors,
                  const std::vector<std::string>& logoPaths, const std::string& imagesFolder);
};

}  // namespace krx520_report_manager
