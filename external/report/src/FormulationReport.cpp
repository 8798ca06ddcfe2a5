#include "krx520_report_manager/FormulationReport.h"

#include <stdexcept>

namespace krx520_report_manager {

FormulationReport::FormulationReport() = default;
FormulationReport::~FormulationReport() = default;

void FormulationReport::saveToFile(const std::string& pdfPath, const std::string&,
                                   const std::string&, const huemetry::ColorLab&,
                                   const blendstore::ColorFormula&, const std::string&,
                                   const std::vector<huemetry::ColorRGB>&,
                                   const std::vector<std::string>&, const std::string&) {
  throw std::runtime_error("Report \"" + pdfPath + "\": not implemented yet");
}

}  // namespace krx520_report_manager
