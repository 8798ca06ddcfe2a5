#pragma once
// One libharu document. libharu reports errors through a C callback that must not throw; the
// callback only notes the error, and check() turns it into a std::runtime_error in our own
// code, so that nothing but a std::exception ever leaves the report.

#include <hpdf.h>

#include <string>

namespace krx520_report_manager {

class PdfDocument {
 public:
  PdfDocument();
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  HPDF_Doc get() const { return doc_; }
  // Throws std::runtime_error saying what was being done when libharu has reported an error
  // since the last check.
  void check(const std::string& doing);
  // The whole PDF file.
  std::string bytes();

  // Where the error callback notes what libharu reported.
  struct Error {
    HPDF_STATUS code = 0;
    HPDF_STATUS detail = 0;
  };

 private:
  Error error_;
  HPDF_Doc doc_;
};

}  // namespace krx520_report_manager
